#include "documents/common/document_factory.h"

#include "documents/common/qel_forms.h"
#include "documents/texts.h"

const std::vector<DocumentRule>& DocumentRules()
{
    using R = DocumentRule;
    static const std::vector<DocumentRule> rules = {
        {R::Equal, "Перечень", "TListDataModule"},
        {R::Equal, "АГУ4_12", "TAGU12Datamodule"},
        {R::BeginsWith, "АГУ4_13", "TAGU13Datamodule", R::TableListFrom9th},
        {R::BeginsWith, "АГО-1", "TAGU13Datamodule", R::AgoTableListFrom7th},
        {R::Equal, "Сводная ведомость 1", "TCommon1DataModule"},
        {R::Equal, "Сводная ведомость 2", "TCommon2DataModule"},
        {R::Equal, "Сводная ведомость 3", "TCommon3DataModule"},
        {R::Equal, "Ведомость окраски", "TPaintDocDataModule"},
        {R::Equal, "Ведомость укладки охранных приспособлений", "TOxrDocDataModule"},
        {R::Equal, "Ведомость укладки мостового бруса", "TMBDocDataModule"},
        {R::Equal, "Ведомость укладки мостового настила", "TNastilDocDataModule"},
        {R::Equal, "Акт осмотра", "TActDataModule"},
        {R::Equal, "Отчет об осмотре 2", "TReport2DataModule"},
        {R::Equal, "Отчет об осмотре 1", "TReport1DataModule"},
        {R::Equal, "Карточка", "TCardsDataModule"},
        {R::Equal, "Ведомость балльных оценок", "TDocBallModule"},
        {R::Equal, "Ведомость оценок краткая", "TDocBallShort"},
        {R::Equal, "Ведомость оценок текущих", "TDocBallCurrent"},
        {R::Equal, "СДС", "TDocWeakedModule"},
        {R::Equal, "ПланРекРабот", "TDocWorksPlan"},
        {R::Equal, "АГО-1, 26", "TAGO1_26Module"},
        {R::Equal, "Подсчет балльности", "TDocBallCalculate"},
        {R::Equal, "Проверка целостности данных", "TDataValidateModule"},
        {R::Equal, "Ведомость универсальных балловых оценок", "TDocBallLikeTrack"},
        {R::Equal, "Оценка километра пути", "TDocComplexAssesment"},
        {R::Equal, "Ведомость мостов, опор и пролетных строений", "TBridgeListDataModule"},
        {R::Equal, "Ведомость а.д. путепроводов, опор и пролетных строений", "TABridgeListDataModule"},
        {R::Equal, "Ведомость пеш. мостов, опор и пролетных строений", "TPBridgeListDataModule"},
        {R::Equal, "Ведомость дефектных мостов", "TDefBridgeListDataModule"},
        {R::Equal, "Ведомость дефектных труб", "TDefCulvertListDataModule"},
        {R::Equal, "Перечень слабых и дефектных сооружений", "TDefZuvoListDataModule"},
        {R::Equal, "Мосты с ПС 1907 г.", "TBridge1907ListDataModule"},
        {R::Equal, "Мосты с ПС под Н7 и ниже", "TBridgeH7ListDataModule"},
        {R::Equal, "Мосты со сталежелезобетонными ПС", "TBridgeCMListDataModule"},
        {R::Equal, "Мосты со преднапряженными плитными ПС", "TBridgePSCListDataModule"},
        {R::Equal, "Перечень а.д. путепроводов на балансе дороги", "TBridgeAutoListDataModule"},
        {R::Equal, "Перечень пешеходных мостов", "TBridgePedastListDataModule"},
        {R::Equal, "Перечень слабых и дефектных мостов", "TBridgeWeakedListDataModule"},
        {R::Equal, "Перечень слабых и дефектных труб", "TCulvertWeakedListDataModule"},
        {R::Equal, "Перечень слабых и дефектных ЗУВО", "TZuvoWeakedListDataModule"},
        {R::Equal, "Книга ЗУВО", "TBookBigAndMidReport"},
        {R::ContainsBookBlank, QString(), "TBookBigAndMidReport", R::QelExport},
        {R::ContainsCard, QString(), "TCardsDataModule", R::QelExport},
        {R::ContainsInspectionBook, QString(), "TPU30ReportModule", R::QelExport},
    };
    return rules;
}

namespace {

bool matches(const DocumentRule& r, const QString& name)
{
    switch (r.test) {
    case DocumentRule::Equal: return name == r.literal;
    case DocumentRule::BeginsWith: return name.startsWith(r.literal);
    case DocumentRule::ContainsBookBlank: return IsQelBookBlank(name);
    case DocumentRule::ContainsCard: return IsQelCard(name);
    case DocumentRule::ContainsInspectionBook: return IsQelInspectionBook(name);
    }
    return false;
}

}  // namespace

const DocumentRule* MatchDocumentRule(const QString& name)
{
    const DocumentRule* decided = nullptr;
    for (const DocumentRule& r : DocumentRules())
        if (matches(r, name))
            decided = &r;
    return decided;
}

void DocumentModuleClasses::add(const QString& className, DocumentModuleMaker maker)
{
    std::lock_guard lock(lock_);
    auto made = std::make_shared<DocumentModuleMaker>(std::move(maker));
    for (auto& entry : makers_)
        if (entry.first == className) {
            entry.second = made;
            return;
        }
    makers_.emplace_back(className, made);
}

void DocumentModuleClasses::remove(const QString& className)
{
    std::lock_guard lock(lock_);
    std::erase_if(makers_, [&](const auto& e) { return e.first == className; });
}

const DocumentModuleMaker* DocumentModuleClasses::find(const QString& className) const
{
    std::lock_guard lock(lock_);
    for (const auto& entry : makers_)
        if (entry.first == className)
            return entry.second.get();
    return nullptr;
}

std::unique_ptr<TDocumentModule> CreateDocumentModuleByName(const DocumentModuleClasses& classes, const QString& name,
                                                            const DocumentContext& context)
{
    const DocumentRule* rule = MatchDocumentRule(name);
    if (!rule)
        throw Exception(textOf(DocText::UnknownDocument).arg(name));
    const DocumentModuleMaker* maker = classes.find(rule->className);
    if (!maker)
        throw Exception(textOf(DocText::NotBuilt).arg(name));
    DocumentRequest request;
    request.name = name;
    request.className = rule->className;
    switch (rule->extra) {
    case DocumentRule::TableListFrom9th: request.tableList = name.mid(8); break;
    case DocumentRule::AgoTableListFrom7th:
        request.agoMode = true;
        request.tableList = name.mid(6);
        break;
    case DocumentRule::QelExport:
        request.qelExport = true;
        request.qelTest = IsQelTestRequest(name);
        break;
    case DocumentRule::None: break;
    }
    std::unique_ptr<TDocumentModule> module = (*maker)(context, request);
    if (!module)
        throw Exception(textOf(DocText::NotBuilt).arg(name));
    return module;
}

std::unique_ptr<TDocumentModule> CreateDocumentModuleOfClassName(const DocumentModuleClasses& classes,
                                                                 const QString& className, const QString& caption,
                                                                 const DocumentContext& context)
{
    const DocumentModuleMaker* maker = classes.find(className);
    if (!maker)
        throw Exception(textOf(DocText::NotBuilt).arg(caption));
    DocumentRequest request;
    request.name = caption;
    request.className = className;
    std::unique_ptr<TDocumentModule> module = (*maker)(context, request);
    if (!module)
        throw Exception(textOf(DocText::NotBuilt).arg(caption));
    return module;
}
