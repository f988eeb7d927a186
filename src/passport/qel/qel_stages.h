#pragma once
// The eleven blanks of the three books that go to the documentation service in two
// stages: bridge blanks 3 to 6, tunnel blanks 14 to 17, small-structure blanks 8, 10 and
// 20. The book builder fills every one of them in one pair of shapes, declared with port
// pu12_3: the first stage (`PU12_3doc1Request`: header, inspection date and a table of
// defect rows t11 text, t11a number, t12 date) and the second (`PU12_3doc2Request`: the
// stored document's docid and a table of rows t11a, t12). Each blank has request classes
// of its own derived from these shapes; where its port's messages differ, the message
// that goes on the wire is built from the shared one here, and the port's response is
// turned back into the shared response shape (`ResponseData`: code, docid, description).
//
// Blanks 8, 10 and 20 of the small-structure book come as adaptors: a first-stage
// adaptor is made with the structure's number and the name of its kind, which its port's
// message carries in two header fields; its property refreshes one inner message that it
// keeps; a second-stage adaptor's property builds a new message on every read.
#include "passport/qel/qel_send.h"
#include "platform/net/soap_message.h"

#include <QAnyStringView>
#include <QString>
#include <memory>
#include <vector>

// The first-stage shape (PU12_3doc1Request or a class derived from it).
bool IsQelStage1Request(const SoapClass& cls);
// The second-stage shape (PU12_3doc2Request or a class derived from it).
bool IsQelStage2Request(const SoapClass& cls);

// One two-stage blank: its form-list index, its port, the operations of its two stages,
// the captions of its stages in messages, and the classes the builder makes for it.
struct QelStageForm {
    int formIndex;
    const char* portType;
    const char* stage1Operation;
    const char* stage2Operation;
    const char* caption;  // the first stage's; the second adds " обн."
    const char* stage1Class;
    const char* stage2Class;
};
// The eleven blanks in the order of the form list.
const std::vector<QelStageForm>& QelStageForms();
// The blank a request of Cls belongs to (a blank's own classes are tested before the
// shared shape they derive from, so that a pu12_4 request is never taken for pu12_3);
// null when Cls is of neither shape.
const QelStageForm* QelStageFormOf(const SoapClass& cls);
// The form-list index of a two-stage request: 2-5, 13-16, 20, 21 or 24; -1 for any
// other class.
int QelStageFormIndex(const SoapClass& cls);

// The message that goes on the wire for a two-stage request: the request itself where
// its port takes the shared shape under its own name, otherwise a new message of the
// port's class built by the rules below (the Make functions, or the adaptor's property,
// whose message belongs to the adaptor: `owned` is then null).
struct QelStageWireRequest {
    const SoapObject* message = nullptr;
    std::unique_ptr<SoapObject> owned;
};
QelStageWireRequest QelStageMessage(SoapObject& request);
// The port's response turned into the shared shape where the port's differs (pu12_6's
// two responses and pu13_8's first), otherwise Response itself.
std::unique_ptr<SoapObject> QelStageCommonResponse(std::unique_ptr<SoapObject> response);

// The conversions of the first stage: header fields copied by the port's field names
// (numbers as numbers, texts as texts, nothing cut: opp goes whole also where the port's
// field is string30), one item per row of table1 in order (text, number, and the date
// only when t12 is not empty). The second stage: docid, and one item per row of table2
// with its number and date. The argument is not changed; the caller owns the result.
std::unique_ptr<SoapObject> MakePU12_6St1Request(const SoapObject& request);
std::unique_ptr<SoapObject> MakePU12a_15doc1Request(const SoapObject& request);
std::unique_ptr<SoapObject> MakePU12a_16Request(const SoapObject& request);
std::unique_ptr<SoapObject> MakePU12a_17doc1Request(const SoapObject& request);
std::unique_ptr<SoapObject> MakePU12_6St2Request(const SoapObject& request);
std::unique_ptr<SoapObject> MakePU12a_15doc2Request(const SoapObject& request);
std::unique_ptr<SoapObject> MakePU12a_16_2Request(const SoapObject& request);
std::unique_ptr<SoapObject> MakePU12a_17doc2Request(const SoapObject& request);

// New shared-shape responses (PU12_6doc1Response, PU12_6doc2Response,
// PU12_3doc1Response) with code, docid and description of the port's response.
std::unique_ptr<SoapObject> PU12_6St1ResponseToCommon(const SoapObject& response);
std::unique_ptr<SoapObject> PU12_6St2ResponseToCommon(const SoapObject& response);
std::unique_ptr<SoapObject> PU13_8doc1ResponseToCommon(const SoapObject& response);

// A first-stage adaptor (PU13_8doc1Request_my, PU13_10doc1Request_my,
// PU13_20doc1Request_my): the shared first-stage fields, and the port's message that it
// owns from its making, whose two extra header fields hold the texts it was made with.
class QelStage1Adaptor final : public SoapObject {
public:
    // ClassName is one of the three adaptor classes; Number the structure's number,
    // KindName the name of its kind.
    QelStage1Adaptor(QAnyStringView className, const QString& number, const QString& kindName);

    // The inner message refreshed from the adaptor's fields (its items rebuilt, those of
    // the previous read released): the same object on every read.
    const SoapObject& PU13_8doc1() { return refreshed(); }
    const SoapObject& PU13_10doc1() { return refreshed(); }
    const SoapObject& PU13_20doc1() { return refreshed(); }
    const SoapObject& refreshed();

private:
    std::unique_ptr<SoapObject> inner_;
};

// A second-stage adaptor (PU13_8doc2Request_my, PU13_10doc2Request_my,
// PU13_20doc2Request_my): the shared second-stage fields and the message its property
// built last (none at first).
class QelStage2Adaptor final : public SoapObject {
public:
    explicit QelStage2Adaptor(QAnyStringView className);

    // Releases the message of the previous read and builds a new one.
    const SoapObject& PU13_8doc2() { return rebuilt(); }
    const SoapObject& PU13_10doc2() { return rebuilt(); }
    const SoapObject& PU13_20doc2() { return rebuilt(); }
    const SoapObject& rebuilt();

private:
    std::unique_ptr<SoapObject> message_;
};

// Sends a request of the two-stage form FormIndex (its first or its second stage) to
// Base: the port's own message built from the shared one where the port's differs, the
// response turned into the shared response shape. A non-zero code gives the message of
// SendQelForm; the caller keeps the results. A request of another form or stage raises.
QelFormAnswer SendQelStage1(const QString& base, SoapObject& request, int formIndex, TMyHookObject& hook);
QelFormAnswer SendQelStage2(const QString& base, SoapObject& request, int formIndex, TMyHookObject& hook);
