// The date box of every window: a date edit whose digits are typed over one by one, so any
// year can be typed, and which stores the date typed or refuses it. An impossible date
// ("2026/02/30") is never turned into another one: the clerk is told, naming the box by its
// caption, and the box gets back the date it held.
#pragma once

#include <QDateEdit>

class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);
    // `caption` names the box in the refusal.
    DateBox(const QString& caption, QWidget* parent);
    DateBox(const QString& caption, const QDate& date, QWidget* parent);

    // What the refusal calls the box ("欲借日期" gives "欲借日期不是正確的日期，請重新輸入！").
    void setCaption(const QString& caption) { m_caption = caption; }
    QString caption() const { return m_caption; }

    // True when the text shown is the box's date. Otherwise the typed text is no date: the
    // clerk is told (once the current event is over), the box shows its date again and keeps
    // the focus, and the answer is false. Windows that read the box on a key of their own call
    // it first; leaving the box and Enter in it call it too.
    bool accept();
    // The refusal's text for this box.
    QString refusal() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A run of digits of the shown text (year, month, day).
    struct Part {
        int start = 0;
        int length = 0;
    };
    // The digit runs of the display format; empty when it has a part that is not a fixed number
    // of digits (or a time), and the box then types as a plain date edit.
    QList<Part> parts() const;
    bool shaped(const QString& text) const;
    QDate dateOf(const QString& text) const;
    QString shownText() const;
    int typingAt() const;
    void typeDigit(QChar digit);
    void skipToNextPart();
    void stepBack();

    QString m_caption = QStringLiteral("日期");
    bool m_refusing = false;
    // The digits typed into the current part so far, so "2026/2/3" can be typed with short parts.
    int m_typedPart = -1;
    QString m_typed;
};
