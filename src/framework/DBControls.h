// Edit boxes bound to one field of a Dataset: text (optionally masked), whole
// number, money with a display format, date, check mark, memo and value choice.
// Each shows the field of the dataset's current row, follows the row and the
// state, puts the dataset into edit when the user changes it, and writes every
// change into the dataset's buffer at once (so a post from any key or button
// sees it).
#pragma once

#include "db/Dataset.h"
#include "db/Schema.h"
#include "framework/DatasetModel.h" // ValueItems
#include "framework/DateBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

// Keeps the input method off in a box (barcodes, codes, numbers): a bound control keeps it off
// when it turns writable again, which would otherwise switch it back on.
void setInputMethodOff(QWidget* box);

// The binding shared by every bound control.
class FieldLink : public QObject {
    Q_OBJECT
public:
    // `load` shows the current value; `applyReadOnly` gives the control its read-only look.
    FieldLink(QWidget* control, std::function<void()> load, std::function<void(bool)> applyReadOnly);

    void bind(Dataset* dataset, const QString& field);
    Dataset* dataset() const { return m_dataset; }
    QString field() const { return m_field; }

    // Read-only by the window's choice; the control is also read-only while the dataset cannot be
    // changed (closed, read-only, no current row, a calculated field).
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    bool canEdit() const;

    // The stored value of the current row; null without one.
    QVariant value() const;
    // Puts the dataset into edit when needed and writes the value into its buffer. A refusal
    // (a hook that aborts, an engine error) is reported and the control shows the dataset's value again.
    bool write(const QVariant& value);
    void reload();

private:
    void onRowChanged(int recNo);

    QPointer<QWidget> m_control;
    std::function<void()> m_load;
    std::function<void(bool)> m_applyReadOnly;
    QPointer<Dataset> m_dataset;
    QString m_field;
    QList<QMetaObject::Connection> m_links;
    bool m_readOnly = false;
    bool m_writing = false;
};

// What a number box bound to a 16- or 32-bit column takes: as many digits as the column's range
// has, a key beyond them beeps; a value outside the range is refused when the box is left, with
// a message naming the box by its caption, and the field gets back what it held before.
class NumberLimit {
public:
    void follow(const Dataset* dataset, const QString& field);
    // Narrows the range from below (a price is never below 0); the refusal names the narrower range.
    void setLowest(qint64 low);
    // Digits the box takes; `otherwise` for a column without a range.
    int digits(int otherwise) const { return m_range ? m_range->digits() : otherwise; }
    bool fits(const QVariant& value) const;
    QString refusal() const;

    // Focus and key handling shared by the number boxes.
    void entered(const FieldLink& link)
    {
        // Back in the box after a refused save, the value held before it was typed stays the one to restore.
        if (const QVariant v = link.value(); fits(v))
            m_entered = v;
        m_overflow = false;
    }
    // A digit beyond what the box takes: the number typed is outside the range, not cut.
    void keyPressed(const QLineEdit* box, const QKeyEvent* event);
    void keyDone(const QLineEdit* box, const QKeyEvent* event, const QString& before);
    void edited() { m_overflow = false; }
    // True when the typed value was refused (the field is back to what it held on entry).
    bool left(QLineEdit* box, FieldLink& link, QFocusEvent* event);

private:
    std::optional<Schema::WholeRange> m_range;
    QString m_caption;
    QVariant m_entered;
    bool m_overflow = false;
};

// Text; masked shows "*" for every character.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);
    DBEdit& bind(Dataset* dataset, const QString& field);
    DBEdit& setMasked(bool masked);
    DBEdit& setReadOnly(bool on);
    FieldLink& link() { return m_link; }

private:
    void load();
    FieldLink m_link;
};

// A whole number; refuses anything else as it is typed. An emptied box stores 0.
class DBIntEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBIntEdit(QWidget* parent = nullptr);
    DBIntEdit& bind(Dataset* dataset, const QString& field);
    DBIntEdit& setReadOnly(bool on);
    FieldLink& link() { return m_link; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    FieldLink m_link;
    NumberLimit m_limit;
};

// Money (or any number) shown with a display format such as "NT$,0;-NT$,0" while the box is
// not being typed in, and as the plain number while it is. Refuses non-numeric input.
class DBMoneyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBMoneyEdit(QWidget* parent = nullptr);
    DBMoneyEdit& bind(Dataset* dataset, const QString& field);
    DBMoneyEdit& setDisplayFormat(const QString& format);
    QString displayFormat() const { return m_format; }
    // Without empty allowed (the default for money), clearing the box stores 0.
    DBMoneyEdit& setAllowEmpty(bool on);
    DBMoneyEdit& setReadOnly(bool on);
    // The lowest value the box takes (after bind); below it the value is refused on leaving.
    DBMoneyEdit& setLowest(qint64 low);
    FieldLink& link() { return m_link; }

signals:
    // The clerk entered the box to type in it.
    void entered();
    // What was typed was refused on leaving the box, and the field holds again what it held on entry.
    void refused();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    void onEdited(const QString& text);
    void updateValidator();
    FieldLink m_link;
    NumberLimit m_limit;
    QString m_format = QStringLiteral("NT$,0;-NT$,0");
    bool m_allowEmpty = false;
};

// A date; an empty field shows an empty box. A date that cannot be is refused naming the field
// by its caption, as every date box does.
class DBDateEdit : public DateBox {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);
    DBDateEdit& bind(Dataset* dataset, const QString& field);
    DBDateEdit& setReadOnly(bool on);
    FieldLink& link() { return m_link; }
    bool isNull() const { return date() == minimumDate(); }

private:
    void load();
    FieldLink m_link;
    bool m_loading = false;
};

// A yes/no field.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    DBCheckBox& bind(Dataset* dataset, const QString& field);
    DBCheckBox& setReadOnly(bool on);
    FieldLink& link() { return m_link; }

private:
    void load();
    FieldLink m_link;
};

// Long text over several lines.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    DBMemo& bind(Dataset* dataset, const QString& field);
    DBMemo& setReadOnly(bool on);
    FieldLink& link() { return m_link; }

private:
    void load();
    FieldLink m_link;
    bool m_loading = false;
};

// A choice among stored values, each shown as a text (and optionally a picture).
class DBValueChoice : public QComboBox {
    Q_OBJECT
public:
    explicit DBValueChoice(QWidget* parent = nullptr);
    DBValueChoice& bind(Dataset* dataset, const QString& field);
    DBValueChoice& setItems(const ValueItems& items);
    DBValueChoice& setReadOnly(bool on);
    FieldLink& link() { return m_link; }

private:
    void load();
    FieldLink m_link;
};
