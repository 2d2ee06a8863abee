#include "client/shell/tfrmbasecompanyinfo.h"

#include <QAction>

#include "client/session/tdmclient.h"
#include "widgets/dataguard.h"

namespace tessor::client {

TfrmBaseCompanyInfo::TfrmBaseCompanyInfo(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("企业资料管理"));
    QBaseInfo.setSql(QStringLiteral("Select * from tCompanyInfo"));
    QBaseInfo.setUpdateTable(QStringLiteral("tCompanyInfo"));
    QList<FieldDecl> fields{FieldDecl(QStringLiteral("fID")).key()};
    // the name is required by the table's own rule, whose message the window shows
    const std::initializer_list<std::tuple<const char*, const char*, int>> edits{
        {"fCompanyName", "企业名称", 100}, {"fEnglishName", "英文名", 100}, {"fAddress", "地址", 200},
        {"fTel", "电话", 50},              {"fPostCode", "邮编", 20},       {"fLawMan", "法人代表", 50},
        {"fTaxAccout", "税务号", 50},      {"fBank", "开户银行", 100},      {"fBankAccount", "银行帐号", 50},
        {"fHomePage", "主页", 100},        {"fNatureMoney", "本位币", 20},  {"fDefaultPrice", "记价方式", 20}};
    for (const auto& [field, label, size] : edits) {
        const QString text = QString::fromUtf8(label);
        fields << FieldDecl(QString::fromLatin1(field), text).size(size).line(text + QStringLiteral("："));
    }
    declare(fields, {}, false);

    // one record: nothing to add, delete, move through or find
    for (QAction* a : {acNew, acDelete, acFirst, acPrior, acNext, acLast, acFind, acFilter, acPrint})
        a->setVisible(false);
    listPanel()->setVisible(false);
    acModify->setText(QStringLiteral("编辑[&M]"));
    acSave->setText(QStringLiteral("保存[&S]"));
    acCancel->setText(QStringLiteral("取消[&C]"));
    acExit->setText(QStringLiteral("退出[&E]"));
    resize(420, 420);
    FormCreate();
}

void TfrmBaseCompanyInfo::QBaseInfoAfterPost() {
    // the reports take the company's name from the data module's copy
    if (TdmClient* dm = TdmClient::instance()) dm->reloadCompanyInfo();
}

}  // namespace tessor::client
