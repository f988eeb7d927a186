#include "documents/lists/list_kinds.h"

#include "documents/common/document_factory.h"
#include "documents/lists/corridor_lists.h"

namespace {

template <typename Module> void add(DocumentModuleClasses& classes, const char* className)
{
    classes.add(QString::fromLatin1(className),
                [](const DocumentContext& context, const DocumentRequest&) -> std::unique_ptr<TDocumentModule> {
                    return std::make_unique<Module>(context);
                });
}

}  // namespace

void RegisterListKinds(DocumentModuleClasses& classes)
{
    add<TListDataModule>(classes, "TListDataModule");
    add<TBridgeListDataModule>(classes, "TBridgeListDataModule");
    add<TABridgeListDataModule>(classes, "TABridgeListDataModule");
    add<TPBridgeListDataModule>(classes, "TPBridgeListDataModule");
    add<TBridge1907ListDataModule>(classes, "TBridge1907ListDataModule");
    add<TBridgeH7ListDataModule>(classes, "TBridgeH7ListDataModule");
    add<TBridgeCMListDataModule>(classes, "TBridgeCMListDataModule");
    add<TBridgePSCListDataModule>(classes, "TBridgePSCListDataModule");
    add<TBridgeAutoListDataModule>(classes, "TBridgeAutoListDataModule");
    add<TBridgePedastListDataModule>(classes, "TBridgePedastListDataModule");
}
