// The test server of the outside classes: a stand-in for the defect-tree class is
// registered before the server starts. Its instance keeps what the server object it was
// handed says of the session (the user's id), and refuses the hand-over of a session
// whose user is named "refused", as an outside class may.
#include "platform/exception.h"
#include "remote/outside_classes.h"
#include "remote/server_application.h"

namespace {

class TDefectTreeStandIn : public AutomationObject {
public:
    QString className() const override { return QStringLiteral("TDefectTreeStandIn"); }
    int serverUserId = -1;
};

std::unique_ptr<AutomationClass> members()
{
    auto c = std::make_unique<AutomationClassOf<TDefectTreeStandIn>>(QStringLiteral("TDefectTreeStandIn"));
    c->table().beginFamily(QStringLiteral("TDefectTreeStandIn"), QStringLiteral("A stand-in of the defect tree"));
    c->table().property("ServerUserId", SessionNeed::Admitted, ArgType::Integer,
                        [](TDefectTreeStandIn& t) { return t.serverUserId; });
    return c;
}

const bool registered = [] {
    OutsideClass cls;
    cls.progId = QString::fromLatin1(kDefectTreeProgId);
    cls.classId = QStringLiteral("{AEDCC6EC-26E4-4063-ADA7-D410D7C57FC1}");
    cls.create = [](TZuvoServerApplication& server) {
        if (server.userNames().login == QLatin1String("refused"))
            throw Exception(QStringLiteral("The defect tree refuses this server object"));
        auto tree = std::make_shared<TDefectTreeStandIn>();
        tree->serverUserId = server.userId();
        return std::shared_ptr<AutomationObject>(tree);
    };
    cls.members = members();
    RegisterOutsideClass(std::move(cls));
    return true;
}();

}  // namespace
