// The server object's table of automation objects: InitializeDocuments puts a new
// document collection in the first free slot and answers the slot number; Objects (ID)
// answers the object of a slot as a reference the client calls members on (see
// object_dispatch.h), a nil reference for a freed slot; ReleaseObject (ObjectId) takes
// the object out of its slot.
#include "core/process/error_report.h"
#include "documents/common/document_jobs.h"
#include "documents/common/document_objects.h"
#include "core/data/table_data_session.h"
#include "core/data/db_helpers.h"
#include "core/process/settings.h"
#include "core/data/queries.h"
#include "objects/experts.h"
#include "objects/inspections.h"
#include "objects/object_table.h"
#include "objects/tc_editor.h"
#include "objects/works_catalogue.h"
#include "objects/texts.h"
#include "objects/zuvo_objects.h"
#include "platform/exception.h"
#include "platform/clock.h"
#include "remote/operation_registry.h"
#include "remote/outside_classes.h"
#include "remote/ops/structures/structure_modules.h"
#include "remote/server_application.h"

namespace {

// What the document objects see of their session. The objects are owned by the
// session's modules and end before it.
class SessionDocumentHost : public DocumentObjectHost {
public:
    explicit SessionDocumentHost(TZuvoServerApplication& s) : s_(s) { }
    DocumentContext documentContext() override { return s_.documentContext(); }
    const DocumentKindRegistry& documentKinds() override { return s_.documentKinds(); }
    DocumentJobs& documentJobs() override { return s_.module<DocumentJobs>(); }
    SessionErrors& errors() override { return s_.errors(); }
    void reportServerError(const std::exception& e, const QString& method, const QString& extra) override
    {
        s_.reportServerError(&e, method, extra);
    }
    void reportClientError(const QString& msg, const QString& method) override { s_.reportClientError(msg, method); }
    void registerEvent(int eventCode, const Variant& ids) override
    {
        s_.registerEvent(eventCode, Variant::fromDate(Clock::now()), QString(), ids);
    }

private:
    TZuvoServerApplication& s_;
};

ObjectTable& table(TZuvoServerApplication& s)
{
    return s.module<ObjectTable>();
}

// A new object of the table: refused once the table holds as many objects as a
// session may refer to.
int addToTable(TZuvoServerApplication& s, const std::function<std::shared_ptr<AutomationObject>()>& make)
{
    ObjectTable& t = table(s);
    const int limit = s.settings().maxObjectReferences();
    if (t.UsedCount() >= limit)
        throw Exception(textOf(ObjectText::TooManyReferences).arg(limit));
    return t.Add(make());
}

// An object handed to the client as an interface: the session keeps it until
// DestroyObject or its end.
Variant handOut(TZuvoServerApplication& s, std::shared_ptr<AutomationObject> obj)
{
    s.module<HeldObjects>().Hold(obj);
    return Variant::fromObject(std::move(obj));
}

// Whether the session's temporary table of inspected structures is made: once per
// session, so that a second inspection root does not replace the rows another one
// copied there.
struct InspectedTableState {
    template <class Session> explicit InspectedTableState(Session&) { }
    bool made = false;
};

// What the inspections see of their session. They are held by the session's modules
// and end before it.
class SessionInspectionHost : public InspectionHost {
public:
    explicit SessionInspectionHost(TZuvoServerApplication& s) : s_(s) { }
    TableDataSession& data() override { return s_.module<TableDataSession>(); }
    void setLastError(const QString& text) override { s_.errors().setLastError(text); }
    AssessmentResults assess(int32_t iZuvo, const Variant& key, TDateTime date, int method) override
    {
        return s_.module<TAssessmentModule>().Assess(iZuvo, key, date, method);
    }
    void makeInspectedTable() override
    {
        InspectedTableState& state = s_.module<InspectedTableState>();
        if (state.made)
            return;
        ExecuteSQL(data(),
                   QStringLiteral("DECLARE GLOBAL TEMPORARY TABLE I_INSPECTED (I_INSPECTION INTEGER, I_ZUVO "
                                  "INTEGER, H_I_ZUVO CHAR(13) FOR BIT DATA, INSP_DATE DATE) ON COMMIT "
                                  "PRESERVE ROWS NOT LOGGED ON ROLLBACK DELETE ROWS WITH REPLACE "),
                   SqlFrom::Server);
        state.made = true;
    }

private:
    TZuvoServerApplication& s_;
};

Variant inspections(TZuvoServerApplication& s, int predId)
{
    s.module<HeldObjects>().CheckRoom();
    return handOut(
        s, TInspectionData::Create(s.module<TableDataSession>(), std::make_shared<SessionInspectionHost>(s), predId));
}

}  // namespace

void registerObjectTableOperations(OperationRegistry& r)
{
    r.method("InitializeZuvo", SessionNeed::Admitted, {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo", ArgType::Any}},
             [](TZuvoServerApplication& t, int iZuvo, const Variant& hIZuvo) {
                 return addToTable(t, [&] { return TZuvo::Create(t.module<TableDataSession>(), hIZuvo, iZuvo); });
             });
    r.method("InitializeDocuments", SessionNeed::Admitted, {}, [](TZuvoServerApplication& t) {
        return addToTable(t, [&] { return std::make_shared<TDocuments>(std::make_shared<SessionDocumentHost>(t)); });
    });
    r.add(OperationSpec{.name = QStringLiteral("Objects"),
                        .kind = OperationKind::PropertyGet,
                        .need = SessionNeed::Admitted,
                        .args = {{"ID", ArgType::Integer}}},
          // A freed slot answers a nil reference.
          [](TZuvoServerApplication& t, int id) { return Variant::fromObject(table(t).Find(id)); });
    r.method("InitializeWorksCatalogue", SessionNeed::Admitted, {}, [](TZuvoServerApplication& t) {
        t.module<HeldObjects>().CheckRoom();
        return handOut(t, TWorksCatalogue::Create(t.module<TableDataSession>()));
    });
    // The providers of the norms editor, made anew (the ones before end first).
    r.procedure("InitTCDatamodules", SessionNeed::Admitted, {}, [](TZuvoServerApplication& t) {
        TCEditorSlot& slot = t.module<TCEditorSlot>();
        slot.module.reset();
        slot.module = std::make_unique<TDataModuleTCEditor>(t.module<TableDataSession>());
    });
    r.procedure("DisposeTCDatamodules", SessionNeed::Admitted, {},
                [](TZuvoServerApplication& t) { t.module<TCEditorSlot>().module.reset(); });
    r.method("InitializeInspections", SessionNeed::Admitted, {{"pred_id", ArgType::Integer}},
             [](TZuvoServerApplication& t, int predId) { return inspections(t, predId); });
    // The experts of the structure's enterprise; a structure version that does not
    // exist answers a nil reference.
    r.method("InitializeInspectionsByZuvo", SessionNeed::Admitted,
             {{"i_zuvo", ArgType::Integer}, {"h_i_zuvo", ArgType::Any}},
             [](TZuvoServerApplication& t, int iZuvo, const Variant& hIZuvo) {
                 const Variant pred = SelectValue(
                     t.database(),
                     QStringLiteral("SELECT PRED_ID FROM IPI0.I_ZUVO WHERE I_ZUVO=:I_ZUVO AND "
                                    "H_I_ZUVO=:H_I_ZUVO"),
                     {{QStringLiteral("I_ZUVO"), Variant(iZuvo)},
                      {QStringLiteral("H_I_ZUVO"), hIZuvo.isByteArray() ? hIZuvo : Variant::fromBytes(QByteArray())}});
                 if (pred.isClear())
                     return Variant::fromObject(nullptr);
                 return inspections(t, pred.toInt());
             });
    // An instance of an outside class: only the defect-tree class is served, and only
    // when the settings list it; any other name, and that one unlisted, answers a nil
    // reference.
    r.method("CreateObject", SessionNeed::Admitted, {{"AClassName", ArgType::Text}},
             [](TZuvoServerApplication& t, const QString& className) {
                 if (className != QLatin1String(kDefectTreeProgId) ||
                     !t.settings().outsideClasses().contains(className))
                     return Variant::fromObject(nullptr);
                 const OutsideClass* cls = FindOutsideClass(className);
                 if (!cls || !cls->create)
                     throw Exception(textOf(RemoteText::OutsideClassNotRegistered).arg(className));
                 t.module<HeldObjects>().CheckRoom();
                 return handOut(t, cls->create(t));
             });
    r.procedure("ReleaseObject", SessionNeed::Admitted, {{"ObjectId", ArgType::Integer}},
                [](TZuvoServerApplication& t, int objectId) {
                    // Destroyed here, in the session's thread: a running build is cancelled.
                    table(t).Release(objectId).reset();
                });
    // Ends an object the session holds (in the table or handed out as an interface):
    // every slot that holds it is emptied and every reference to it answers that it is
    // gone. An object that belongs to another one (an element of a structure, a work
    // of the catalogue, an expert of a collection) ends only with its owner: it is
    // refused, so that its owner never holds a dead member.
    r.procedure("DestroyObject", SessionNeed::Admitted, {{"AObject", ArgType::Any}},
                [](TZuvoServerApplication& t, const Variant& object) {
                    if (object.isClear())
                        return;
                    if (!object.isObject())
                        throw Exception(textOf(ObjectText::NotAnObject));
                    const std::shared_ptr<AutomationObject> obj = object.toObject();
                    const bool held = t.module<HeldObjects>().Forget(obj.get());
                    const bool inTable = table(t).Forget(obj.get());
                    if (!held && !inTable)
                        throw Exception(textOf(ObjectText::OwnedObject).arg(obj->className()));
                });
}
