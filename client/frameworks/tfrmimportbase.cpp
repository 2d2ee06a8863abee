#include "client/frameworks/tfrmimportbase.h"

#include <QAction>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/tfrmbillbase.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

TfrmImportBase::TfrmImportBase(TfrmBillBase* target, const ImportDecl& decl)
    : TfrmBase(target),
      QMaster(&TdmClient::instance()->account()),
      QDetail(&TdmClient::instance()->account()),
      QProducts(Lookup::Products, &TdmClient::instance()->account()),
      target_(target),
      decl_(decl) {
    setWindowTitle(decl.caption.isEmpty() ? QStringLiteral("单据引入窗体的基类") : decl.caption);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false);  // kept by its target between uses

    QMaster.setSql(decl.masterSql);
    QDetail.setSql(decl.detailSql);
    QDetail.setMaster(&QMaster);
    const QString products[][2] = {{QStringLiteral("sCode"), QStringLiteral("fCode")},
                                   {QStringLiteral("sName"), QStringLiteral("fName")},
                                   {QStringLiteral("sColor"), QStringLiteral("fColor")},
                                   {QStringLiteral("sSpec"), QStringLiteral("fSpec")},
                                   {QStringLiteral("sUnitsName"), QStringLiteral("fUnitsName")}};
    for (const auto& p : products)
        QDetail.lookupField(p[0], QStringLiteral("fResID"), &QProducts, QStringLiteral("fID"), p[1]);
    if (!decl.priceField.isEmpty()) {
        QDetail.calculatedField(QStringLiteral("rSumPrice"), FieldType::Float).format(QStringLiteral("0.00"));
        const QString price = decl.priceField;
        QDetail.onCalcFields = [price](data::CalcRow& row) {
            row.set(QStringLiteral("rSumPrice"),
                    row.value(QStringLiteral("fQty")).toDouble() * row.value(price).toDouble());
        };
    }

    QStyle* st = style();
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(20, 20));
    auto add = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* a = ToolBar1->addAction(st->standardIcon(icon), text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    acFirst = add("acFirst", QStringLiteral("首条"), QStyle::SP_MediaSkipBackward);
    acPrior = add("acPrior", QStringLiteral("上条"), QStyle::SP_MediaSeekBackward);
    acNext = add("acNext", QStringLiteral("下条"), QStyle::SP_MediaSeekForward);
    acLast = add("acLast", QStringLiteral("未条"), QStyle::SP_MediaSkipForward);
    ToolBar1->addSeparator();
    acImport = add("acImport", QStringLiteral("引入"), QStyle::SP_ArrowDown);
    ToolBar1->addSeparator();
    acExit = add("acExit", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    connect(acFirst, &QAction::triggered, this, [this] { QMaster.first(); });
    connect(acPrior, &QAction::triggered, this, [this] { QMaster.prior(); });
    connect(acNext, &QAction::triggered, this, [this] { QMaster.next(); });
    connect(acLast, &QAction::triggered, this, [this] { QMaster.last(); });
    connect(acImport, &QAction::triggered, this, [this] { importExecute(); });
    connect(acExit, &QAction::triggered, this, &QWidget::close);

    wwDGMaster = new ui::DataGrid(&QMaster, this);
    wwDGMaster->setObjectName(QStringLiteral("wwDGMaster"));
    wwDGMaster->setReadOnly(true);
    wwDGMaster->setRowSelect(true);
    wwDGMaster->setWordWrap(true);
    wwDGDetail = new ui::DataGrid(&QDetail, this);
    wwDGDetail->setObjectName(QStringLiteral("wwDGDetail"));
    wwDGDetail->setReadOnly(true);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(wwDGMaster);
    split->addWidget(wwDGDetail);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar1);
    layout->addWidget(split, 1);
    resize(640, 440);

    connect(&QMaster, &RecordSet::currentChanged, this, &TfrmImportBase::updateActions);
    connect(&QMaster, &RecordSet::reset, this, &TfrmImportBase::updateActions);
    QProducts.open();
    QMaster.open();
    wwDGMaster->setColumns(decl.masterColumns);
    wwDGDetail->setColumns(decl.detailColumns);
    updateActions();
}

TfrmImportBase::~TfrmImportBase() = default;

void TfrmImportBase::updateActions() {
    const int row = QMaster.currentIndex(), rows = QMaster.recordCount();
    acFirst->setEnabled(row > 0);
    acPrior->setEnabled(acFirst->isEnabled());
    acLast->setEnabled(row >= 0 && row < rows - 1);
    acNext->setEnabled(acLast->isEnabled());
    acImport->setEnabled(target_ && target_->isNewBill() && rows > 0);
}

void TfrmImportBase::reopen() {
    QProducts.refresh();
    QMaster.requery();
    QMaster.first();
    updateActions();
}

bool TfrmImportBase::importExecute() {
    bool copied = false;
    if (target_ && target_->isNewBill() && !QMaster.isEmpty()) {
        ui::WaitCursor wait;
        RecordSet& head = target_->QMaster;
        RecordSet& lines = target_->QDetail;
        target_->Importing = true;
        lines.disableControls();
        copied = ui::guarded(this, [&] {
            for (const auto& [from, to] : decl_.header) head.setValue(to, QMaster.value(from));
            QList<int> sources;
            for (const auto& m : decl_.lines) sources << QDetail.fieldIndex(m.first);
            for (int r = 0; r < QDetail.recordCount(); ++r) {
                lines.append();
                for (int i = 0; i < decl_.lines.size(); ++i)
                    lines.setValue(decl_.lines[i].second, QDetail.valueAt(r, sources[i]));
            }
            lines.checkBrowseMode();
        });
        lines.enableControls();
        target_->Importing = false;
    }
    close();
    return copied;
}

}  // namespace tessor::client
