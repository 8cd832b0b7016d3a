#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace marovelle {

// Everything a guest needs to join a host's session, travelling only as its link:
// marovelle://b2b?v=4&session=…&address=…&port=…#secret
struct B2BInvitation {
    static constexpr int linkVersion = 4;
    static constexpr qsizetype secretBytes = 32;
    static constexpr qsizetype maxLinkBytes = 2048;
    static constexpr qsizetype maxAddressCharacters = 255;

    QUuid session;
    QByteArray secret;  // 32 bytes; the pre-shared key of the session's connections
    quint16 port = 0;
    QString address;

    QString linkText() const;
    QUrl link() const;

    // Nothing unless `text` is a complete link of this version; never says why.
    static std::optional<B2BInvitation> parse(const QString& text);

    bool operator==(const B2BInvitation&) const = default;
};

}  // namespace marovelle
