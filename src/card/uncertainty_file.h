#pragma once
// The uncertainty entries in the card file: an element UNCERTAINTY beside HEADER under the root.
// Readers that know only HEADER take that element by name and never look at this one, so cards
// with entries still open in them; a card without entries is written without the element, as
// it always was.

#include "card/uncertainty.h"

#include <QXmlStreamWriter>

#include <vector>

namespace uncertainty {

inline QString ElementName()
{
    return QStringLiteral("UNCERTAINTY");
}

// An element as the card reader keeps it: name, its own text, its child elements.
struct TXmlNode
{
    QString Name;
    QString Text;
    std::vector<TXmlNode> Children;
};

// The first child element of that name; nothing when there is none.
inline const TXmlNode *child(const TXmlNode &node, QStringView name)
{
    for (const TXmlNode &c : node.Children)
        if (c.Name == name)
            return &c;
    return nullptr;
}

// The text of the first child element of that name; empty when there is none.
inline QString textOf(const TXmlNode &node, QStringView name)
{
    const TXmlNode *c = child(node, name);
    return c ? c->Text : QString();
}

// Writes the element (nothing for entries that were never made); numbers with the separator.
void WriteElement(QXmlStreamWriter &xml, const TUncertaintyInput &input, const QString &separator);
// Reads the element. It is an addition of the program's own: a value that cannot be read keeps
// its default, and whatever is read writes back the same.
TUncertaintyInput ReadElement(const TXmlNode &element, const QString &separator);

} // namespace uncertainty
