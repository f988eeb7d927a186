/*
 * Lists the element tables of one structure version and serves its general data as a packet that a
 * client can edit and send back. TZuvo::Create runs the tree query and makes one list entry per
 * row; an entry that gets an object has its provider registered before Create returns. Reading
 * runs from Data through the query to the provider's packet. Writing runs from ApplyUpdates
 * through the provider to the handler set in Attach, which checks the delta before passing it on.
 * Element objects hold a plain reference to their TZuvo and use its session even in their
 * destructor, so both must outlive them.
 */
#include "objects/zuvo_objects.h"

#include "core/data/client_dataset.h"
#include "core/data/data_providers.h"
#include "core/data/provider.h"
#include "core/data/table_data_session.h"
#include "core/sql/params.h"
#include "objects/texts.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/exception.h"

namespace zuvo_objects {

// Two version keys name the same version when their first 13 bytes are equal.
bool sameKey(const QByteArray& a, const QByteArray& b)
{
    // A key shorter than 13 bytes is compared in full, since left() then returns the whole array;
    // two empty keys count as equal.
    return a.left(13) == b.left(13);
}

// Bytes pass unchanged and a string is taken as Latin-1, one byte per character. Any other kind of
// value gives an empty array.
QByteArray keyBytes(const Variant& key)
{
    return key.isByteArray() ? key.toBytes() : key.isString() ? key.toString().toLatin1() : QByteArray();
}

}  // namespace zuvo_objects

using namespace zuvo_objects;

// ---- rows and fields ---------------------------------------------------------------

void TElementField::SetValue(const Variant& v)
{
    // The comparison is with the current value, not the first one: going from 1 to 2 and back to 1
    // leaves Modified true.
    if (v == value_)
        return;
    value_ = v;
    Modified = true;
}

std::shared_ptr<TElementField> TElementFields::Fields(int index) const
{
    // The range is checked on the signed index, because a negative one would become a huge
    // position once cast to size_t.
    if (index < 0 || index >= int(fields_.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(fields_.size()));
    return fields_[size_t(index)];
}

bool TElementFields::Modified()
{
    // The loop stops at the first changed field and keeps the answer in modified_, so a true
    // answer outlasts ClearFields, which empties the list but leaves the flag.
    for (const auto& f : fields_)
        if (f->Modified) {
            modified_ = true;
            break;
        }
    return modified_;
}

// ---- element data --------------------------------------------------------------------

TZuvoElementData::TZuvoElementData(TZuvo& parent, int tableId)
    : parent_(parent),
      query_(parent.session().newQuery(QStringLiteral("Query"))),
      tableName_(QStringLiteral("IPI0.I_ZUVO")),
      description_(QStringLiteral("Общие данные")),
      caption_(QStringLiteral("Общие данные")),
      tableId_(tableId)
{
}

TZuvoElementData::~TZuvoElementData()
{
    // An exception leaving a destructor would end the program, so a failing close is swallowed and
    // the provider is still unregistered below.
    try {
        if (query_ && query_->isActive())
            query_->close();
    } catch (...) {
    }
    // provider_ is null when Attach never ran, and then there is nothing to unregister. The entry
    // is removed while the provider still exists; the member itself is destroyed after this body.
    if (provider_)
        parent_.session().providers().removeComponent(providerName_);
}

// Must run after construction, not inside the base constructor: GetProviderName is virtual, and
// from there the call would not reach the derived class.
void TZuvoElementData::Attach()
{
    ProviderRegistry& registry = parent_.session().providers();
    // A second object of the same structure in this session takes the next free name
    // ("I_ZUVO<id>_ED_2", ...) instead of failing on the first one's.
    const QString base = GetProviderName();
    // The name finally chosen is kept, because the destructor must remove this object's own entry
    // and not that of an earlier object holding the plain name.
    providerName_ = base;
    for (int n = 2; registry.contains(providerName_); ++n)
        providerName_ = base + QStringLiteral("_%1").arg(n);
    provider_ = std::make_unique<TDataSetProvider>(providerName_);
    provider_->setOptions({poIncFieldProps, poRetainServerOrder});
    provider_->setDataSet(query_.get());
    provider_->setUpdateTableName(tableName_);
    provider_->setExported(true);
    TableDataSession* session = &parent_.session();
    // The handler keeps a raw this, which holds because the provider is owned by this object. When
    // CheckDelta raises, DataProviderUpdateData is not reached.
    provider_->setOnUpdateData([this, session](TDataSetProvider& p, TClientDataSet& delta) {
        CheckDelta(delta);
        // CheckDelta has walked the delta to its end, so the cursor is put back on the first
        // record.
        delta.first();
        DataProviderUpdateData(*session, p, delta);
    });
    registry.addComponent(*provider_);
}

std::shared_ptr<TZuvo> TZuvoElementData::ParentZuvo() const
{
    // Needs a TZuvo owned by a shared_ptr, as Create arranges. During the destruction of the TZuvo
    // this call would throw std::bad_weak_ptr.
    return parent_.shared_from_this();
}

QString TZuvoElementData::GetProviderName() const
{
    // Drops the schema: IPI0.I_ZUVO with id 57 gives I_ZUVO57_ED. Without a dot indexOf returns
    // -1, so mid(0) keeps the whole name.
    const int dot = tableName_.indexOf(u'.');
    return tableName_.mid(dot + 1) + QString::number(parent_.ZuvoId()) + QStringLiteral("_ED");
}

Variant TZuvoElementData::Data()
{
    // An open query marks the rows as already read. Labels are set after open, when the fields
    // exist, and before the packet is taken below. Attach must have run, or provider_ is null.
    if (!query_->isActive()) {
        PrepareQuery();
        query_->open();
        SetFieldLabels();
    }
    return Variant::fromBytes(provider_->data());
}

int TZuvoElementData::ApplyUpdates(const Variant& delta, const Variant&)
{
    int errorCount = 0;
    // -1 sets no limit on failures, so the provider goes on past a failed record and only counts
    // it.
    provider_->applyUpdates(delta, -1, errorCount);
    return errorCount;
}

bool TZuvoElementData::Modified()
{
    // Row Modified() calls keep their own flag too; the loop stops at the first changed row, so
    // rows after it are not asked.
    for (const auto& r : rows_)
        if (r->Modified()) {
            modified_ = true;
            break;
        }
    return modified_;
}

std::shared_ptr<TElementFields> TZuvoElementData::Rows(int index) const
{
    if (index < 0 || index >= int(rows_.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(rows_.size()));
    return rows_[size_t(index)];
}

void TZuvoElementData::CheckDelta(TClientDataSet& delta) const
{
    // Every record names the structure version of the object and no other.
    Field* id = delta.findField(QStringLiteral("I_ZUVO"));
    Field* key = delta.findField(QStringLiteral("H_I_ZUVO"));
    // The structure's key is converted once, before the loop. The whole delta is checked before
    // anything is applied, so one foreign record refuses all of them.
    const QByteArray own = keyBytes(parent_.ZuvoHid());
    for (delta.first(); !delta.eof(); delta.next()) {
        const bool otherId = id && delta.isAssigned(*id) && !id->isNull() && id->asInteger() != parent_.ZuvoId();
        const bool otherKey = key && delta.isAssigned(*key) && !key->isNull() && !sameKey(key->asBytes(), own);
        // A new row must say whose it is.
        const bool noId = delta.updateStatus() == usInserted && (!id || !delta.isAssigned(*id) || id->isNull());
        // For structure 57, an update that assigns I_ZUVO = 58 is refused, an update that leaves
        // I_ZUVO unassigned passes, and an inserted row without I_ZUVO is refused.
        if (otherId || otherKey || noId)
            throw Exception(textOf(ObjectText::DeltaOfAnotherStructure).arg(parent_.ZuvoId()));
    }
}

// ---- general data --------------------------------------------------------------------

TZuvoElementI_ZUVO::TZuvoElementI_ZUVO(TZuvo& parent, int tableId) : TZuvoElementData(parent, tableId)
{
    // Replaces the base constructor's values. Attach hands tableName_ to the provider as the table
    // to update, so it must be set by then.
    tableName_ = QStringLiteral("IPI0.I_ZUVO");
    description_ = QStringLiteral("ОБЩИЕ ДАННЫЕ ПО ЗУВО");
}

QString TZuvoElementI_ZUVO::GeneralDataSql()
{
    // The dated lookups take the entry whose period holds CURR_DATE, with DATE_ND inside the
    // period and DATE_KD outside it. Outer joins keep the structure's row when a lookup finds
    // nothing, but S_ZUVO, DOR and H_PRED are inner joins: without a match there the query returns
    // no row.
    return QStringLiteral(
        "SELECT I.I_ZUVO, I.N_ZUVO, D.NAME AS D_NAME, P.NAME AS P_NAME, SI.N_ZUVO AS ZUVO, SP.N_TYPPREP, I.T_PR, "
        "I.KM, I.PKT, I.M, I.PUT, U.NAME AS UP_NAME, SPC.OBJECT_NAME AS SPC, I.DAT_EXP, I.GOD_END, I.GODR, "
        "I.DAT_KOR, I.OWNER, I.DOP_INF, PI.NOM, STAN.NAME AS STAN_NAME, I.TEMPORAL, UPO.NAME AS UPO_NAME, "
        "I.DATE_ND, I.DATE_KD, I.H_I_ZUVO, case when i.c_mat_zuvo = 0 then 'Бетон или железобетон' when "
        "i.c_mat_zuvo = 1 then 'Металл или сталежелезбетон' when i.c_mat_zuvo = 2 then 'Смешанный' when "
        "i.c_mat_zuvo = 3 then 'Дерево' when i.c_mat_zuvo = 4 then 'Камень' else '' end AS N_MAT_ZUVO "
        "FROM IPI0.I_ZUVO I LEFT OUTER JOIN IC00.H_UP U ON (I.UP_ID=U.UP_ID AND U.COR_TIP <> 'D' AND "
        "U.DATE_ND <= :CURR_DATE AND U.DATE_KD > :CURR_DATE) LEFT OUTER JOIN IPI0.S_TYPPREP SP ON "
        "(I.C_TYPPREP=SP.C_TYPPREP) LEFT OUTER JOIN IC00.H_DIC_OBJECTS AS SPC ON (I.SPC_PUT_ID=SPC.OBJECT_KOD AND "
        "SPC.CLASS_ID = 33 AND SPC.DATE_ND <= :CURR_DATE AND SPC.DATE_KD > :CURR_DATE) LEFT OUTER JOIN "
        "IPI0.I_PUT_ZUVO PI ON (I.I_ZUVO=PI.I_ZUVO AND I.H_I_ZUVO=PI.H_I_ZUVO AND PI.C_DET=10 AND I.C_KP = "
        "COALESCE(PI.PUTGL_ID, PI.PUTST_ID)) LEFT OUTER JOIN IC00.H_STAN STAN ON (I.PCHM=STAN.STAN_ID AND "
        "STAN.COR_TIP <> 'D' AND STAN.DATE_ND <= :CURR_DATE AND STAN.DATE_KD > :CURR_DATE) LEFT OUTER JOIN "
        "IPI0.UP_OTHER UPO ON (I.DOR_KOD=UPO.DOR_KOD AND I.PRED_ID=UPO.PRED_ID AND I.SPCSTANP_KOD=UPO.UP_ID), "
        "IPI0.S_ZUVO SI, IC00.DOR D, IC00.H_PRED P WHERE I.I_ZUVO=:I_ZUVO AND I.H_I_ZUVO=:H_I_ZUVO AND "
        "I.C_ZUVO=SI.C_ZUVO AND I.DOR_KOD=D.DOR_KOD AND I.PRED_ID=P.PRED_ID AND P.COR_TIP <> 'D' AND "
        "P.DATE_ND <= :CURR_DATE AND P.DATE_KD > :CURR_DATE");
}

const std::vector<std::pair<const char*, const char*>>& TZuvoElementI_ZUVO::FieldLabels()
{
    // The keys are the column aliases of GeneralDataSql, so renaming an alias means changing it
    // here too. The list is built at the first call and shared afterwards.
    static const std::vector<std::pair<const char*, const char*>> labels = {
        {"I_ZUVO", "Ид. номер"},
        {"N_ZUVO", "№ карточки"},
        {"D_NAME", "Дорога"},
        {"P_NAME", "Дистанция пути"},
        {"ZUVO", "Тип сооружения"},
        {"T_PR", "Наименование препятствия"},
        {"N_TYPPREP", "Тип препятствия"},
        {"KM", "Км"},
        {"PKT", "ПК"},
        {"M", "м"},
        {"PUT", "Пути"},
        {"UP_NAME", "Участок главного пути"},
        {"SPC", "Специализация пути"},
        {"DAT_EXP", "Год ввода в эксплуатацию"},
        {"GOD_END", "Год завершения эксплуатации"},
        {"GODR", "Год реконструкции (последней)"},
        {"DAT_KOR", "Дата корректировки данных (последней)"},
        {"OWNER", "На балансе ПЧ"},
        {"DOP_INF", "Дополнительно"},
        {"NOM", "Номер основого пути"},
        {"STAN_NAME", "Станция"},
        {"TEMPORAL", "Временное сооружение"},
        {"UPO_NAME", "Участок подъездного (спец.) пути"},
        {"DATE_ND", "Дата начала"},
        {"DATE_KD", "Дата конца"},
        {"H_I_ZUVO", "Ид. номер (история)"},
        {"N_MAT_ZUVO", "Основной материал"},
    };
    return labels;
}

void TZuvoElementI_ZUVO::PrepareQuery()
{
    query_->setSql(GeneralDataSql());
    SetAdoParamFromVariant(*query_, QStringLiteral("I_ZUVO"), Variant(parent_.ZuvoId()));
    SetAdoParamFromVariant(*query_, QStringLiteral("H_I_ZUVO"), parent_.ZuvoHid());
}

QString TZuvoElementI_ZUVO::GetProviderName() const
{
    // Gives the same name as the base method does for this table, but without relying on
    // tableName_.
    return QStringLiteral("I_ZUVO") + QString::number(parent_.ZuvoId()) + QStringLiteral("_ED");
}

void TZuvoElementI_ZUVO::SetFieldLabels()
{
    if (!query_->isActive())
        return;
    // A label whose field is not in the query is skipped without an error.
    for (const auto& [field, label] : FieldLabels())
        if (Field* f = query_->findField(QString::fromUtf8(field)))
            f->setDisplayLabel(QString::fromUtf8(label));
}

int TZuvoElementI_ZUVO::ApplyUpdates(const Variant& delta, const Variant& ownerData)
{
    return TZuvoElementData::ApplyUpdates(delta, ownerData);
}

void TZuvoElementI_ZUVO::CheckDelta(TClientDataSet& delta) const
{
    TZuvoElementData::CheckDelta(delta);
}

// ---- the structure -------------------------------------------------------------------

TZuvo::TZuvo(TableDataSession& session, const Variant& hIZuvo, int iZuvo)
    : session_(session), zuvoId_(iZuvo), zuvoHid_(hIZuvo)
{
}

TZuvo::~TZuvo()
{
    // The element objects end here, whatever references the client still holds.
    elements_.clear();
}

std::shared_ptr<TZuvo> TZuvo::Create(TableDataSession& session, const Variant& hIZuvo, int iZuvo)
{
    // The constructor is private, so std::make_shared cannot call it. LoadElements runs only once
    // the shared_ptr owns the object, which ParentZuvo depends on.
    std::shared_ptr<TZuvo> z(new TZuvo(session, hIZuvo, iZuvo));
    z->LoadElements();
    return z;
}

QString TZuvo::ElementTreeSql()
{
    // The version's C_ZUVO leads to its kind K_ZUVO, and CNCT links that kind to tables. The sort
    // by C_NMD2, then CNCT, fixes the positions that Elements(index) uses.
    return QStringLiteral(
        "SELECT DISTINCT CNCT.CNCT, CNCT.C_NMD2, S_NAMES.TABLE_DESC, S_NAMES.TABLE_NAME, CNCT.C_NMD1 AS K_ZUVO "
        "FROM IPI0.CNCT CNCT, IPI0.I_ZUVO I_ZUVO, IPI0.S_ZUVO S_ZUVO, IPI0.S_NAMES S_NAMES WHERE "
        "I_ZUVO.I_ZUVO=:I_ZUVO AND I_ZUVO.H_I_ZUVO=:H_I_ZUVO AND I_ZUVO.C_ZUVO=S_ZUVO.C_ZUVO AND "
        "CNCT.C_NMD1=S_ZUVO.K_ZUVO AND CNCT.C_NMD2=S_NAMES.TABLE_ID ORDER BY 2, 1");
}

void TZuvo::LoadElements()
{
    std::unique_ptr<Query> tree = session_.newQuery(QStringLiteral("QueryTree"));
    tree->setSql(ElementTreeSql());
    SetAdoParamFromVariant(*tree, QStringLiteral("I_ZUVO"), Variant(zuvoId_));
    SetAdoParamFromVariant(*tree, QStringLiteral("H_I_ZUVO"), zuvoHid_);
    tree->open();
    elements_.clear();
    QString names;
    for (tree->first(); !tree->eof(); tree->next()) {
        names += tree->fieldByName(QStringLiteral("TABLE_DESC")).asString() + QStringLiteral("\r\n");
        // A table without an object is stored as nullptr and not skipped, so line n of the names
        // and position n of the list stay the same table.
        elements_.push_back(CreateElementData(tree->fieldByName(QStringLiteral("C_NMD2")).asInteger(),
                                              tree->fieldByName(QStringLiteral("TABLE_NAME")).asString()));
    }
    tree->close();
    // Takes off the line break after the last name.
    elementNames_ = names.trimmed();
}

std::shared_ptr<TZuvoElementData> TZuvo::CreateElementData(int tableId, const QString& tableName)
{
    // The match is exact, letter case included, and expects the name without its schema.
    if (tableName != QLatin1String("I_ZUVO"))
        return nullptr;
    auto e = std::make_shared<TZuvoElementI_ZUVO>(*this, tableId);
    e->Attach();
    return e;
}

std::shared_ptr<TZuvoElementData> TZuvo::Elements(int index) const
{
    if (index < 0 || index >= int(elements_.size()))
        throw Exception(textOf(ObjectText::PositionOutOfRange).arg(index).arg(elements_.size()));
    return elements_[size_t(index)];
}
