#include "documents/lists/list_kinds.h"

#include "documents/common/document_factory.h"
#include "documents/lists/corridor_lists.h"
#include "documents/lists/defect_lists.h"

void RegisterListKinds(DocumentModuleClasses& classes)
{
    classes.add<TListDataModule>("TListDataModule");
    classes.add<TBridgeListDataModule>("TBridgeListDataModule");
    classes.add<TABridgeListDataModule>("TABridgeListDataModule");
    classes.add<TPBridgeListDataModule>("TPBridgeListDataModule");
    classes.add<TDefBridgeListDataModule>("TDefBridgeListDataModule");
    classes.add<TDefCulvertListDataModule>("TDefCulvertListDataModule");
    classes.add<TDefZuvoListDataModule>("TDefZuvoListDataModule");
    classes.add<TBridge1907ListDataModule>("TBridge1907ListDataModule");
    classes.add<TBridgeH7ListDataModule>("TBridgeH7ListDataModule");
    classes.add<TBridgeCMListDataModule>("TBridgeCMListDataModule");
    classes.add<TBridgePSCListDataModule>("TBridgePSCListDataModule");
    classes.add<TBridgeAutoListDataModule>("TBridgeAutoListDataModule");
    classes.add<TBridgePedastListDataModule>("TBridgePedastListDataModule");
    classes.add<TBridgeWeakedListDataModule>("TBridgeWeakedListDataModule");
    classes.add<TCulvertWeakedListDataModule>("TCulvertWeakedListDataModule");
    classes.add<TZuvoWeakedListDataModule>("TZuvoWeakedListDataModule");
}
