/*
 * Looks up pages, their functions and extra menu items by module ID, and derives function IDs from
 * a module and a position. pageDef and functionDef search the catalogue linearly and return null
 * when nothing matches.
 */
#include "client/shell/catalogue.h"

namespace tessor::client {

const PageDef* pageDef(int moduleId) {
    for (const PageDef& p : pageCatalogue())
        if (p.moduleId == moduleId) return &p;
    return nullptr;
}

const PageFunctionDef* functionDef(int moduleId, const QString& action) {
    const PageDef* p = pageDef(moduleId);
    if (!p) return nullptr;
    for (const PageFunctionDef& f : p->functions)
        if (action == QLatin1String(f.action)) return &f;
    return nullptr;
}

std::vector<PageMenuItemDef> pageMenuItems(int moduleId) {
    static const PageMenuItemDef items[] = {
        {11, "资金查询", "成本核算", "TfrmFCCosting"},
    };
    std::vector<PageMenuItemDef> out;
    for (const PageMenuItemDef& i : items)
        if (i.moduleId == moduleId) out.push_back(i);
    return out;
}

int functionId(int moduleId, int position) {
    // Module 3, position 5 gives "05" and ID 305; module 12, position 3 gives "1203" and ID 1203.
    const QString digits = (QStringLiteral("0") + QString::number(position)).right(2);
    return (QString::number(moduleId) + digits).toInt();
}

bool hasFlowView(int moduleId) {
    const PageDef* p = pageDef(moduleId);
    return p && !p->flow.empty();
}

}  // namespace tessor::client
