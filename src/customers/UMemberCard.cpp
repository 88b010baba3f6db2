#include "customers/UMemberCard.h"

#include "core/Prompts.h"
#include "framework/LabelPrint.h"

namespace MemberCard {

Label card(const QString& code, const QString& name)
{
    Label l;
    l.code = code;
    l.heading = Prompts::kAppTitle.trimmed() + QStringLiteral(" 會員卡");
    l.lines << name;
    return l;
}

void preview(const QString& code, const QString& name, QWidget* parent)
{
    if (code.isEmpty()) {
        Prompts::msgBox(QStringLiteral("請先輸入客戶編號並存檔，才能列印會員卡。"), QStringLiteral("列印會員卡"),
                        QStringLiteral("Waning"));
        return;
    }
    LabelPrint::preview({card(code, name)}, QStringLiteral("cards"), QStringLiteral("列印會員卡"), parent);
}

} // namespace MemberCard
