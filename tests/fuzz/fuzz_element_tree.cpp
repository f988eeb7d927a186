// A saved element tree ("TDH 1", the document of a structure version in IPI0.I_FILE),
// decoded as the tree cache reads it. A document that decodes is encoded again and
// must decode to the same nodes; nothing may read past the document.
#include "structures/element_tree.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<ElementTreeNode> nodes;
    if (!DecodeElementTree(document, nodes, 3001))
        return 0;
    std::vector<ElementTreeNode> again;
    if (!DecodeElementTree(EncodeElementTree(nodes), again, 3001) || again.size() != nodes.size())
        std::abort();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (again[i].code != nodes[i].code || again[i].nDet != nodes[i].nDet || again[i].idPut != nodes[i].idPut)
            std::abort();
    return 0;
}
