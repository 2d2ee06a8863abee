#pragma once

#include <QString>

#include <vector>

namespace tessor::client {

// Kinds of right that apply to a function (tFunction's Boolean columns).
enum RightKind : unsigned {
    KindRun = 0x1,
    KindInsert = 0x2,
    KindEdit = 0x4,
    KindDelete = 0x8,
    KindPrint = 0x10,
    KindConfirm = 0x20,
    KindCancel = 0x40,
    KindFinish = 0x80,
    KindStart = 0x100,
};

// One function of a module page, in the page's order.
struct PageFunctionDef {
    const char* action;       // action name: the key in tFunction and in the rights
    const char* caption;
    int tag;                  // group whose button shows it
    const char* category;     // caption of its menu in the page menu
    const char* windowClass;  // window it opens; null when it does nothing
    unsigned kinds;           // RightKind bits that apply
};

struct FlowStepDef {
    const char* action;
    int column;
    int row;
};

// An arrow between two flow steps; "@purchase" and "@produceflow" name the two
// plain buttons of the business-flow view that open other pages.
struct FlowArrowDef {
    const char* from;
    const char* to;
};

struct PageDef {
    int moduleId;
    const char* pageClass;
    const char* mainAction;   // the main window's action that shows the page
    const char* menuCaption;  // that action's caption
    const char* caption;      // the page's own caption
    std::vector<const char*> groups;  // captions of the group buttons by tag
    std::vector<PageFunctionDef> functions;
    std::vector<FlowStepDef> flow;    // empty on pages without a flow view
    std::vector<FlowArrowDef> arrows;
};

// An item of a page menu that is no function of its page: no button, no row in
// tFunction and no right of its own; it opens its window by the opening rule.
struct PageMenuItemDef {
    int moduleId;
    const char* category;     // the page menu it is added to (made when the page has none)
    const char* caption;
    const char* windowClass;  // a registered window class
};

inline constexpr int kModuleCount = 12;

// The twelve pages by module ID 1 … 12.
const std::vector<PageDef>& pageCatalogue();
const PageDef* pageDef(int moduleId);
const PageFunctionDef* functionDef(int moduleId, const QString& action);
// The menu items of page `moduleId` beside its functions, in menu order.
std::vector<PageMenuItemDef> pageMenuItems(int moduleId);
// 1-based position n of a function on page `moduleId`: the module's digits followed by
// the last two digits of "0" + n.
int functionId(int moduleId, int position);
bool hasFlowView(int moduleId);

}  // namespace tessor::client
