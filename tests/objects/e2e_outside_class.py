#!/usr/bin/python3
"""CreateObject end to end, spoken by a WebSocket client that is not ours
(python3-websockets), on SQLite and, when ZUVO_TEST_PG names a server, on PostgreSQL:

- a server whose settings list no outside class answers every name with a nil
  reference;
- a server whose settings list the defect-tree class but that has no component for it
  refuses it clearly;
- the test server (a stand-in of the class registered) makes an instance for the exact
  name only, hands it the session's server object (it knows the user), keeps it until
  DestroyObject; a refused hand-over reaches the client as an error; the description
  lists the class's members.

Usage: e2e_outside_class.py <zuvo-server-objtest> <zuvo-server>
"""
import sys

import websockets

from e2e_common import Client, check, run_on_both_engines
from e2e_rights import password_hash

PASSWORD = "demo-pw-outside"
ENABLED = "\n[Objects]\nOutsideClasses=Other.Class; DarovazEri.CDefectTree\n"
NAME = "DarovazEri.CDefectTree"
# Every class of the automation objects, with some of its members.
CLASSES = {
    "TZuvo": ["ZuvoId", "ZuvoHid", "ElementNames", "Elements", "ElementCount"],
    "TZuvoElementData": ["ParentZuvo", "Data", "ApplyUpdates", "Rows", "RowCount"],
    "TZuvoElementI_ZUVO": ["Caption", "Description", "TableName", "Modified", "ProviderName"],
    "TElementFields": ["FieldCount", "Fields", "Modified"],
    "TElementField": ["FieldKind", "FieldName", "LookupList", "Value", "set_Value", "DataType"],
    "TInspectionData": ["Experts", "ExpertGroups", "Save"],
    "TExperts": ["AddNewExpert", "FindExpert", "FindExpert1", "RemoveExpert", "DeleteExpert", "Save",
                 "Experts", "CountExperts", "pred_id", "set_pred_id", "InspectionData"],
    "TExpert": ["Delete", "Save", "ExpertId", "Name1", "set_Name1", "FullName", "PredName", "DolName",
                "AbsoluteIndex"],
    "TExpertGroup": ["GroupId", "Caption", "set_Caption", "ExpertLeader", "Delete", "ExpertLeaderIndex",
                     "set_ExpertLeaderIndex", "Index", "AddExpert", "AllExperts", "CountExperts"],
    "TExpertGroups": ["Save", "AddNewExpertGroup", "FindExpertGroup", "FindExpertGroup2", "DeleteExpertGroup",
                      "RemoveExpertGroup", "Groups", "CountGroups"],
    "TWorksCatalogue": ["Works", "WorksCount", "WorksByElement", "WorksByElementCount", "WorksByChapter",
                        "WorksByChapterCount", "WorksByElementAsText", "WorksByChapterAsText", "WorksAsText",
                        "Associate", "ElementId", "ElementName", "ElementNameByID", "FindWork", "ElementTree",
                        "ElementCount", "ChaptersList", "FindWorksInChapter"],
    "TWork": ["WorkCode", "WorkName", "CostLabour", "CostRank", "CostSalary", "CostMaterial", "UnitCode",
              "UnitName", "Index"],
}
OPERATIONS = ["InitializeZuvo", "InitializeDocuments", "Objects", "ReleaseObject", "InitializeWorksCatalogue",
              "InitializeInspections", "InitializeInspectionsByZuvo", "CreateObject", "DestroyObject",
              "InitTCDatamodules", "DisposeTCDatamodules"]


def nil(value):
    return value is None or (isinstance(value, dict) and value.get("id") is None)


async def login(url, name, password):
    ws = await websockets.connect(url, max_size=None)
    c = Client(ws)
    answer = await c.result("ConnectAs", name, password, "10.20.30.94", "e2e-outside")
    check(answer["items"][0] == 2, "%s logs in" % name)
    return ws, c


def plain(db, engine):
    async def scenario(url, home):
        ws, a = await login(url, "admin", PASSWORD)
        for name in (NAME, "darovazeri.cdefecttree", "Other.Class", ""):
            check(nil(await a.result("CreateObject", name)), "%s: no outside class is listed: %r is nil"
                  % (engine, name))
        await ws.close()
    return scenario


def unregistered(db, engine):
    async def scenario(url, home):
        ws, a = await login(url, "admin", PASSWORD)
        answer = await a.call("CreateObject", NAME)
        check(answer.get("error", {}).get("message") == "Класс DarovazEri.CDefectTree не зарегистрирован на этом "
              "сервере", "%s: listed but provided by no component: refused: %s" % (engine, answer.get("error")))
        check(nil(await a.result("CreateObject", "Other.Class")), "%s: a listed other name is still nil" % engine)
        await ws.close()
    return scenario


def registered(db, engine):
    async def scenario(url, home):
        if hasattr(db, "home"):
            db.home = home
        ws, a = await login(url, "admin", PASSWORD)
        await a.result("ExecuteSQL", "INSERT INTO IPI0.I_USERS (USER_ID, \"PASSWORD\", \"LOGIN\", LEVEL_ID, "
                       "STATUS_ID, KEM_3, KEM_4, L_NAME, ERRORS_COUNT, BLOCKED) VALUES (90, '%s', 'refused', 10, "
                       "10, 1, 0, 'refused', 0, 0)" % password_hash("refused-pw-1"))
        tree = await a.result("CreateObject", NAME)
        check(isinstance(tree, dict) and tree.get("class") == "TDefectTreeStandIn",
              "%s: an instance of the registered class: %s" % (engine, tree))
        admin_id = int(db.rows("SELECT MIN(USER_ID) FROM IPI0.I_USERS")[0][0])
        check(await a.result("#%d.ServerUserId" % tree["id"]) == admin_id,
              "%s: it was handed the session's server object" % engine)
        for name in ("darovazeri.cdefecttree", "DarovazEri.CDefectTree ", "Other.Class"):
            check(nil(await a.result("CreateObject", name)), "%s: %r is nil" % (engine, name))
        described = await a.result("rpc.discover")
        check(any(c["name"] == "TDefectTreeStandIn" and [m["name"] for m in c["methods"]] == ["ServerUserId"]
                  for c in described["x-objects"]), "%s: the description lists its members" % engine)
        # ... and every class of the automation objects with its members.
        classes = {c["name"]: [m["name"] for m in c["methods"]] for c in described["x-objects"]}
        for cls, some in CLASSES.items():
            check(cls in classes and set(some) <= set(classes[cls]),
                  "%s: rpc.discover lists %s with %s" % (engine, cls, ", ".join(some)))
        operations = [m["name"] for m in described["methods"]]
        check(all(op in operations for op in OPERATIONS), "%s: and the operations of the object table" % engine)
        check(await a.result("DestroyObject", tree) is None, "%s: DestroyObject" % engine)
        gone = await a.call("#%d.ServerUserId" % tree["id"])
        check(gone.get("error", {}).get("code") == -32601, "%s: the instance is gone" % engine)
        await ws.close()

        ws, r = await login(url, "refused", "refused-pw-1")
        answer = await r.call("CreateObject", NAME)
        check(answer.get("error", {}).get("message") == "The defect tree refuses this server object",
              "%s: a refused hand-over reaches the client as an error" % engine)
        await ws.close()
    return scenario


def main():
    objtest, server = sys.argv[1], sys.argv[2]
    run_on_both_engines(server, PASSWORD, "outside-plain", plain, "e2e outside class, none listed")
    run_on_both_engines(server, PASSWORD, "outside-missing", unregistered, "e2e outside class, not provided",
                        settings=ENABLED)
    run_on_both_engines(objtest, PASSWORD, "outside-class", registered, "e2e outside class, provided",
                        settings=ENABLED)


if __name__ == "__main__":
    main()
