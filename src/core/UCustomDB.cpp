#include "core/UCustomDB.h"

#include "core/Prompts.h"

TCustomerData* CustomerData = nullptr;

TCustomerData::TCustomerData(const QString& path)
{
    m_db = Schema::openShop(path, &m_how);
    // Another program that keeps the file busy beyond the engine's wait: the clerk decides
    // whether to wait on, and nothing is lost either way.
    m_db->setBusyRetry([](const QString& question) {
        return Prompts::confirm(question, QStringLiteral("檔案使用中"), Buttons::OkCancel) == Answer::Ok;
    });
    m_qryExec = std::make_unique<Dataset>(*m_db);
    CustomerData = this;
}

TCustomerData::~TCustomerData()
{
    if (CustomerData == this)
        CustomerData = nullptr;
    m_qryExec.reset();
    m_db.reset();
}

Database& db()
{
    if (!CustomerData)
        throw DbError(QStringLiteral("資料庫尚未開啟"));
    return CustomerData->dADOConnection1();
}
