"""The works-management service (its port IF_81_017_OUT_SYNC) as the tests' SOAP peer
serves it at "/XISOAPAdapter/MessageServlet": a spyne application in the service's
namespace that validates every envelope against the schema of its messages (ITEM with
its 27 text elements in order, the optional ones allowed to be left out; then SYSID2),
behind a check of the HTTP basic credentials (a request without the expected ones is
answered 401 and never reaches the service).

What the service read is recorded: {"class": "MT_81_017_Request", "items": [{element:
text, ...} of each ITEM, elements that were sent only], "SYSID2": text or None}, and the
record's "authorization" is the header as it came.

An answer's "confirm" says which JOBIDs the service answers: "all" (the default), or
"all_but" with "except": [JOBID, ...]; "fault" answers a SOAP fault as for any port.

Loaded by tests/support/spyne_peer.py; arguments: the user name and the password the
service accepts.
"""
import base64

from spyne import Application, ComplexModel, ServiceBase, Unicode, rpc
from spyne.interface import InterfaceDocuments
from spyne.interface.wsdl import Wsdl11
from spyne.model.fault import Fault
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication

NS = "urn:vmk-ru:integration:TWX-N:ERP:WorkPlan"
ITEM_ELEMENTS = ["PNAME", "TNV", "EXTSYSCODE", "TOBJ", "DELPR", "PRED", "STOR", "PUTGL", "PLACEB", "PLACEE",
                 "PDATEE", "PUOM", "PVOL", "PLEVEL", "SYSID", "PPV", "PLAN", "JOBID", "USR02", "USR03", "USR05",
                 "USR06", "USR07", "USR08", "USR09", "USR10", "USR11"]
OPTIONAL = {"PUTGL", "USR02", "USR03", "USR05", "USR06", "USR07", "USR08", "USR09", "USR10", "USR11"}


class _Unqualified(InterfaceDocuments):
    def __init__(self, interface):
        super().__init__(interface)
        self.wsdl11 = Wsdl11(interface, element_form_default="unqualified")


def _text(optional):
    return Unicode.customize(min_occurs=0 if optional else 1, nillable=False)


ITEM = type("ITEM", (ComplexModel,), {"__namespace__": NS, "__type_name__": "ITEM",
                                       "_type_info": [(n, _text(n in OPTIONAL)) for n in ITEM_ELEMENTS]})
ITEM2 = type("ITEM2", (ComplexModel,), {"__namespace__": NS, "__type_name__": "ITEM2",
                                         "_type_info": [("JOBID", _text(False))]})
Request = type("MT_81_017_Request", (ComplexModel,), {
    "__namespace__": NS, "__type_name__": "DT_81_017_Request",
    "_type_info": [("ITEM", ITEM.customize(min_occurs=0, max_occurs="unbounded", nillable=False)),
                   ("SYSID2", _text(True))]})
Response = type("MT_81_017_Response", (ComplexModel,), {
    "__namespace__": NS, "__type_name__": "DT_81_017_Response",
    "_type_info": [("ITEM", ITEM2.customize(min_occurs=0, max_occurs="unbounded", nillable=False))]})


def _children(element, name):
    return [c for c in element if c.tag.split("}")[-1] == name]


def build(peer, args):
    user, password = args[0], args[1]
    expected = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode("utf-8")).decode("ascii")

    def sync(ctx, req):
        items = []
        for element in _children(ctx.in_body_doc, "ITEM"):
            items.append({c.tag.split("}")[-1]: (c.text or "") for c in element})
        sysid2 = _children(ctx.in_body_doc, "SYSID2")
        peer.record_fields(ctx, {"class": "MT_81_017_Request", "items": items,
                                 "order": [[c.tag.split("}")[-1] for c in e]
                                           for e in _children(ctx.in_body_doc, "ITEM")],
                                 "SYSID2": (sysid2[0].text or "") if sysid2 else None})
        answer = peer.answer(ctx)
        if "fault" in answer:
            raise Fault(faultcode=answer["fault"], faultstring=answer.get("text", ""))
        refused = set(answer.get("except", [])) if answer.get("confirm") == "all_but" else set()
        return Response(ITEM=[ITEM2(JOBID=i["JOBID"]) for i in items if i.get("JOBID") not in refused])

    sync.__name__ = "IF_81_017_OUT_SYNC"
    service = type("WorkPlanService", (ServiceBase,), {
        "IF_81_017_OUT_SYNC": rpc(Request, _body_style="bare", _returns=Response,
                                  _in_message_name="MT_81_017_Request",
                                  _out_message_name="MT_81_017_Response")(sync)})
    app = WsgiApplication(Application([service], tns=NS, name="IF_81_017_OUT_SYNC",
                                      in_protocol=Soap11(validator="lxml"), out_protocol=Soap11(),
                                      documents_container=_Unqualified))

    def guarded(environ, start_response):
        record = environ["peer.record"]
        record["authorization"] = environ.get("HTTP_AUTHORIZATION")
        if environ.get("HTTP_AUTHORIZATION") != expected:
            record["status"] = 401
            start_response("401 Unauthorized", [("Content-Type", "text/plain"),
                                                 ("WWW-Authenticate", 'Basic realm="XISOAPAdapter"')])
            return [b"unauthorized"]
        return app(environ, start_response)

    return {"/XISOAPAdapter/MessageServlet": guarded}
