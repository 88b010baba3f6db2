// Stands between the program and a prompt recorder and counts the boxes and prompts shown
// while a write transaction is open on the connection: a box on screen would hold the file
// locked against every other window and program for as long as the clerk takes to answer.
#pragma once

#include "db/Database.h"
#include "support/PromptRecorder.h"

class TransactionWatch : public PromptHandler {
public:
    TransactionWatch(PromptRecorder& recorder, Database& db) : m_recorder(recorder), m_db(db)
    {
        Prompts::setHandler(this);
    }
    ~TransactionWatch() override { Prompts::setHandler(&m_recorder); }
    TransactionWatch(const TransactionWatch&) = delete;
    TransactionWatch& operator=(const TransactionWatch&) = delete;

    int shownInTransaction() const { return m_inTransaction; }

    Answer show(const QString& kind, const QString& text, const QString& caption, Buttons buttons) override
    {
        note();
        return m_recorder.show(kind, text, caption, buttons);
    }
    QString askPassword(const QString& initialText) override
    {
        note();
        return m_recorder.askPassword(initialText);
    }
    PasswordChange askPasswordChange(const QString& caption, const QString& prompt, const QString& initialNew,
                                     const QString& oldPassword) override
    {
        note();
        return m_recorder.askPasswordChange(caption, prompt, initialNew, oldPassword);
    }
    void beep() override { m_recorder.beep(); }

private:
    void note()
    {
        if (m_db.inTransaction())
            ++m_inTransaction;
    }

    PromptRecorder& m_recorder;
    Database& m_db;
    int m_inTransaction = 0;
};
