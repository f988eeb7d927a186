// A sheet as a component stream: "TPF0", the class TXLSheet, the sheet's name, its
// published properties in declaration order and last the binary property "XLData".
#include "platform/component_stream.h"
#include "platform/compress.h"
#include "xlsheet/xldata.h"
#include "xlsheet/xlerror.h"
#include "xlsheet/xlsheet.h"
#include "xlsheet/xlstreamio.h"

#include <QBuffer>
#include <QFile>

#include <limits>

namespace {

// The sheet's node; its last property "XLData" holds `data`.
ComponentNode sheetNode(TXLSheet& sheet, const QByteArray& data)
{
    ComponentNode node;
    node.className = "TXLSheet";
    node.name = sheet.Name.toUtf8();
    auto integer = [&](const char* name, int value) { node.addProperty(name, ComponentValue::integer32(value)); };
    if (!sheet.Title.isEmpty())
        node.addProperty("Title", ComponentValue::string(sheet.Title));
    integer("PrintLeftMargin", sheet.PrintLeftMargin);
    integer("PrintTopMargin", sheet.PrintTopMargin);
    integer("PrintRightMargin", sheet.PrintRightMargin);
    integer("PrintBottomMargin", sheet.PrintBottomMargin);
    node.addProperty("PrintGridLines", ComponentValue::boolean(sheet.PrintGridLines));
    if (const TXLStyler* styler = sheet.GetStyler(); styler && !styler->Name.isEmpty())
        node.addProperty("Styler", ComponentValue::ident(styler->Name.toUtf8()));
    integer("ColCount", sheet.ColCount());
    integer("ColDefWidth", sheet.GetDefSize(0));
    integer("ColMaxWidth", sheet.GetMaxSize(0));
    integer("RowCount", sheet.RowCount());
    integer("RowDefHeight", sheet.GetDefSize(1));
    integer("RowMaxHeight", sheet.GetMaxSize(1));
    integer("TitleCols", sheet.TitleCols());
    integer("TitleRows", sheet.TitleRows());
    if (!sheet.Background.IsEmpty())
        node.addProperty("Background.Data", ComponentValue::binary(sheet.Background.PictureData()));
    node.addProperty("ReadOnly", ComponentValue::boolean(sheet.ReadOnly));
    // The designer position of a sheet taken from a form.
    if (sheet.Left != 0 || sheet.Top != 0) {
        integer("Left", sheet.Left);
        integer("Top", sheet.Top);
    }
    node.addProperty("XLData", ComponentValue::binary(data));
    return node;
}

// The sheet's component stream written into one buffer. The node is written with an
// empty "XLData" (its type, a length of 0, then the ends of the property list and of
// the component); the sheet's "XLData" is then written in place of those two ends, its
// length set after it and the ends put back: the bytes of the node written whole,
// without the stored sheet (13 MB for a register of 10,000 structures) made apart and
// copied twice more.
QByteArray storedSheet(TXLSheet& sheet)
{
    QByteArray out;
    BinaryWriter writer(out);
    writeComponentStream(writer, sheetNode(sheet, QByteArray()));
    constexpr qsizetype kEnds = 2;
    const qsizetype lengthAt = out.size() - kEnds - 4;
    out.chop(kEnds);
    // A large sheet is packed while it is written when the thread packs ahead (a
    // document's job): its pieces from the start of its data.
    TPackAhead* ahead = TPackAhead::Current();
    const int value = ahead && ahead->Ahead() ? ahead->Begin() : -1;
    const qsizetype dataAt = out.size();
    std::vector<TXLByteWriter::AheadRun> runs;
    {
        TXLByteWriter data(out);
        if (value >= 0)
            data.PackAhead(ahead, value);
        sheet.WriteXLData(data);
        runs = data.FinishRuns();
    }
    const qsizetype dataEnd = out.size();
    const qint64 length = dataEnd - (lengthAt + 4);
    if (length > std::numeric_limits<int32_t>::max())
        throw EWriteError(QString::fromLatin1(kInvalidPropertyValue));
    writer.patchI32(lengthAt, int32_t(length));
    writer.u8(0);  // the end of the properties
    writer.u8(0);  // the end of the component (a sheet has no children)
    for (const TXLByteWriter::AheadRun& run : runs)
        ahead->Finish(run.value, out, dataAt + run.begin, dataAt + run.end);
    return out;
}

void applyProperty(TXLSheet& sheet, const ComponentProperty& p)
{
    const QByteArray& name = p.name;
    const ComponentValue& v = p.value;
    auto is = [&](const char* n) { return name.compare(n, Qt::CaseInsensitive) == 0; };
    if (is("Title"))
        sheet.Title = v.toText();
    else if (is("PrintLeftMargin"))
        sheet.PrintLeftMargin = v.toInt32();
    else if (is("PrintTopMargin"))
        sheet.PrintTopMargin = v.toInt32();
    else if (is("PrintRightMargin"))
        sheet.PrintRightMargin = v.toInt32();
    else if (is("PrintBottomMargin"))
        sheet.PrintBottomMargin = v.toInt32();
    else if (is("PrintGridLines"))
        sheet.PrintGridLines = v.toBool();
    else if (is("Styler")) {
        // A reference to another component of the form; a sheet read on its own keeps
        // its styler (documents give no cell a named style).
        if (v.type != ValueType::vaIdent && v.type != ValueType::vaNil)
            throw EReadError(QString::fromLatin1(kInvalidPropertyValue));
    } else if (is("ColCount"))
        sheet.SetCount(0, v.toInt32());
    else if (is("ColDefWidth"))
        sheet.SetDefSize(0, v.toInt32());
    else if (is("ColMaxWidth"))
        sheet.SetMaxSize(0, v.toInt32());
    else if (is("RowCount"))
        sheet.SetCount(1, v.toInt32());
    else if (is("RowDefHeight"))
        sheet.SetDefSize(1, v.toInt32());
    else if (is("RowMaxHeight"))
        sheet.SetMaxSize(1, v.toInt32());
    else if (is("TitleCols"))
        sheet.SetTitleCount(0, v.toInt32());
    else if (is("TitleRows"))
        sheet.SetTitleCount(1, v.toInt32());
    else if (is("Background.Data"))
        sheet.Background.SetPictureData(v.toBinary());
    else if (is("ReadOnly"))
        sheet.ReadOnly = v.toBool();
    else if (is("Left"))
        sheet.Left = v.toInt32();
    else if (is("Top"))
        sheet.Top = v.toInt32();
    else if (is("XLData"))
        XLLoadXLData(sheet, v.toBinary());
    else if (name.startsWith("On") && v.type == ValueType::vaIdent) {
        // An event handler of a designer form: there are no handlers to bind on the server.
    } else
        throw EReadError(QStringLiteral("Property %1 does not exist").arg(QString::fromUtf8(name)));
}

class UpdateGuard {
public:
    explicit UpdateGuard(TXLSheet& sheet) : sheet_(sheet) { sheet_.BeginUpdate(); }
    ~UpdateGuard() { sheet_.EndUpdate(); }

private:
    TXLSheet& sheet_;
};

}  // namespace

void TXLSheet::SaveToStream(QIODevice& stream)
{
    UpdateGuard guard(*this);
    const QByteArray bytes = storedSheet(*this);
    XLWriteBytes(stream, bytes.constData(), bytes.size());
}

void TXLSheet::LoadFromStream(QIODevice& stream)
{
    UpdateGuard guard(*this);
    ClearSections();
    const qint64 start = stream.pos();
    const QByteArray bytes = stream.readAll();
    BinaryReader in(bytes);
    const ComponentNode node = readComponentStream(in);
    if (!stream.isSequential())
        stream.seek(start + in.pos());
    Name = QString::fromUtf8(node.name);
    for (const ComponentProperty& p : node.properties)
        applyProperty(*this, p);
    Loaded();
    SetModified(false);
}

void TXLSheet::SaveToFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EWriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    SaveToStream(f);
}

QByteArray XLSaveSheet(TXLSheet& sheet)
{
    UpdateGuard guard(sheet);
    return storedSheet(sheet);
}

void XLLoadSheet(TXLSheet& sheet, const QByteArray& bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    sheet.LoadFromStream(in);
}
