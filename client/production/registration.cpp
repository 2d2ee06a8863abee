/*
 * Registers the production windows with the shell's window registry. Each class name is paired
 * with a factory that builds its widget. The registry calls a factory with owner, module id and
 * action name, and each factory passes these on as owner, action name and module id, the order the
 * constructors take. Several names map to one window class built in different modes: produce order
 * kinds, cost convert as query, two quality-check kinds, and two all-sell-order progress kinds.
 */
#include "client/production/registration.h"

#include "client/production/tfrmaddreport.h"
#include "client/production/tfrmcostconvert.h"
#include "client/production/tfrmproduceflowcard.h"
#include "client/production/tfrmproduceorder.h"
#include "client/production/tfrmqualitycheck.h"
#include "client/production/tfrmqueryprogress.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

namespace {
// The state and query windows are the produce-order window opened as another kind.
template <ProduceWindow K>
void registerKind(const char* className) {
    // K is a template argument, so each instantiation registers a separate lambda with its kind
    // fixed at compile time and nothing captured.
    registerWindowClass(QString::fromLatin1(className),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmProduceOrder(owner, actionName, moduleId, K);
                        });
}
}  // namespace

void registerProductionWindows() {
    // Four class names share TfrmProduceOrder and differ only in the ProduceWindow kind passed to
    // it.
    registerKind<ProduceWindow::Order>("TfrmProduceOrder");
    registerKind<ProduceWindow::Begin>("TfrmProduceOrderBegin");
    registerKind<ProduceWindow::Finish>("TfrmProduceOrderFinish");
    registerKind<ProduceWindow::Query>("TfrmQueryProduceOrder");
    registerWindowClass(QStringLiteral("TfrmCostConvert"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmCostConvert(owner, actionName, moduleId);
                        });
    // The same cost-convert window, opened as the query variant of the bill.
    registerWindowClass(QStringLiteral("TfrmQueryCostConvert"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmCostConvert(owner, actionName, moduleId, BillVariant::Query);
                        });
    registerWindowClass(QStringLiteral("TfrmAddReport"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmAddReport(owner, actionName, moduleId);
                        });
    registerWindowClass(QStringLiteral("TfrmProduceFlowCard"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmProduceFlowCard(owner, actionName, moduleId);
                        });
    // One quality-check window, built as its Fabric kind here and as its Garment kind under the
    // next name.
    registerWindowClass(QStringLiteral("TfrmQualityCheckBL"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmQualityCheck(owner, actionName, moduleId, TfrmQualityCheck::Fabric);
                        });
    registerWindowClass(QStringLiteral("TfrmQualityCheckCY"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmQualityCheck(owner, actionName, moduleId, TfrmQualityCheck::Garment);
                        });
    registerWindowClass(QStringLiteral("TfrmQueryProgress"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmQueryProgress(owner, actionName, moduleId);
                        });
    registerWindowClass(QStringLiteral("TfrmQueryProgressAllSO"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmQueryProgressAllSO(owner, actionName, moduleId);
                        });
    registerWindowClass(QStringLiteral("TfrmProgressTakeMateriel"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmProgressTakeMateriel(owner, actionName, moduleId);
                        });
    // The same class as TfrmQueryProgressAllSO, but built with Kind::OneDay. The earlier
    // registration passes no kind and uses the constructor's default.
    registerWindowClass(QStringLiteral("TfrmQueryProgressAllSOOneDay"),
                        [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
                            return new TfrmQueryProgressAllSO(owner, actionName, moduleId,
                                                              TfrmQueryProgressAllSO::Kind::OneDay);
                        });
}

}  // namespace tessor::client
