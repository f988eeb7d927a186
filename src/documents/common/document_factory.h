#pragma once
// The document-kind factory: a document name chooses the data-module class by the
// rules below (tested in order; when several match, the last one decides), and the
// class registry makes the module. Each document family adds its class to the
// registry from its own file (the composition layer lists the families,
// remote/document_kinds.cpp); a known document whose class is not in the registry is
// refused with a clear text, as is a name that no rule knows.
#include "documents/common/doc_module.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct DocumentRule {
    enum Test { Equal, BeginsWith, ContainsBookBlank, ContainsCard, ContainsInspectionBook };
    enum Extra {
        None,
        TableListFrom9th,     // the module's table list: the name from its 9th character
        AgoTableListFrom7th,  // AGO-1 mode, the table list from the 7th character
        QelExport,            // export to the documentation service (test flag by the name)
    };
    Test test;
    QString literal;
    QString className;
    Extra extra = None;
};

// The rules in their order.
const std::vector<DocumentRule>& DocumentRules();
// The rule that decides for a name (the last that matches); nullptr when none does.
const DocumentRule* MatchDocumentRule(const QString& name);

// What a module class is told besides the context.
struct DocumentRequest {
    QString name;
    QString className;
    QString tableList;  // AGU-13 and AGO-1 kinds
    bool agoMode = false;
    bool qelExport = false;
    bool qelTest = false;
};

using DocumentModuleMaker =
    std::function<std::unique_ptr<TDocumentModule>(const DocumentContext&, const DocumentRequest&)>;

// The classes that are built, by class name. Filled once (and by tests), read
// afterwards from any thread.
class DocumentModuleClasses {
public:
    void add(const QString& className, DocumentModuleMaker maker);
    // A class whose modules are made from the context alone.
    template <typename Module> void add(const char* className)
    {
        add(QString::fromLatin1(className),
            [](const DocumentContext& context, const DocumentRequest&) -> std::unique_ptr<TDocumentModule> {
                return std::make_unique<Module>(context);
            });
    }
    void remove(const QString& className);
    const DocumentModuleMaker* find(const QString& className) const;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<QString, std::shared_ptr<DocumentModuleMaker>>> makers_;
};

// The module of a document name, made with the context. Raises the refusal texts.
std::unique_ptr<TDocumentModule> CreateDocumentModuleByName(const DocumentModuleClasses& classes, const QString& name,
                                                            const DocumentContext& context);
// The module of a class of the registry (the document objects' path); a class that
// is not built here is refused as the name-based path refuses it, naming caption.
std::unique_ptr<TDocumentModule> CreateDocumentModuleOfClassName(const DocumentModuleClasses& classes,
                                                                 const QString& className, const QString& caption,
                                                                 const DocumentContext& context);
