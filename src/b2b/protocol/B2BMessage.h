#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "b2b/protocol/B2BAsset.h"
#include "b2b/protocol/B2BCommand.h"
#include "b2b/protocol/B2BExactNumbers.h"
#include "b2b/protocol/B2BPlaylist.h"
#include "b2b/protocol/B2BPointerMessage.h"
#include "b2b/protocol/B2BSnapshot.h"
#include "b2b/protocol/B2BTrack.h"
#include "b2b/protocol/B2BWaveformChunk.h"
#include "library/model/Coding.h"

namespace marovelle {

// The one message type of a back-to-back session; one message is one JSON document in
// one frame: {"case":{…}}, labelled members for hello and welcome, "_0", "_1", … for
// the others.
struct B2BMessage {
    static constexpr qint64 protocolVersion = 4;

    // Declaration order: the index of `Value`.
    enum class Kind {
        hello,
        waiting,
        welcome,
        denied,
        ping,
        pong,
        snapshot,
        command,
        pointer,
        monitorPermission,
        monitorInterrupted,
        monitorRequest,
        monitorOffer,
        monitorPreview,
        monitorPreviewResult,
        monitorPreviewState,
        result,
        libraryRequest,
        librarySources,
        libraryPage,
        assetRequest,
        asset,
        waveformRequest,
        waveformChunk,
        goodbye,
    };
    static constexpr int kindCount = 25;

    struct Hello {
        qint64 version = protocolVersion;
        QUuid session;
        QUuid peer;
        QString name;
        bool bulk = false;
        std::optional<QUuid> resume;
    };
    struct Waiting {};
    struct Welcome {
        QUuid epoch;
        QUuid resume;
        QString name;
    };
    struct Denied {
        QString reason;
    };
    struct Ping {
        quint64 number = 0;
        double time = 0;  // the guest's session clock
    };
    struct Pong {
        quint64 number = 0;
        double time = 0;  // the ping's time, unchanged
    };
    struct MonitorPermission {
        bool allowed = false;
    };
    struct MonitorInterrupted {};
    struct MonitorRequest {
        bool start = false;
    };
    struct MonitorOffer {
        QUuid epoch;
        QUuid monitor;
        QByteArray key;  // 32 bytes
        quint16 port = 0;
    };
    struct MonitorPreview {
        std::optional<QUuid> track;  // absent: stop
        double position = 0;
    };
    struct MonitorPreviewResult {
        std::optional<QUuid> track;
        std::optional<QString> error;
    };
    struct MonitorPreviewState {
        QUuid track;
        double position = 0;
        double duration = 0;
        bool playing = false;
    };
    struct Result {
        quint64 sequence = 0;
        std::optional<QString> text;  // absent: performed
    };
    struct LibraryRequest {
        QUuid request;
        QString search;
        qint64 offset = 0;
        QString sort;
        bool ascending = true;
        std::optional<QUuid> playlist;  // absent: the whole library
    };
    struct LibrarySources {
        std::vector<B2BPlaylist> playlists;
    };
    struct LibraryPage {
        QUuid request;
        std::vector<B2BTrack> tracks;
        qint64 total = 0;
        qint64 offset = 0;
    };
    struct AssetRequest {
        QString side;
        QUuid generation;
    };
    struct WaveformRequest {
        QString side;
        QUuid generation;
        QUuid waveformID;
        qint64 offset = 0;
    };
    struct Goodbye {};

    using Value = std::variant<Hello, Waiting, Welcome, Denied, Ping, Pong, B2BSnapshot, B2BCommand, B2BPointerMessage,
                               MonitorPermission, MonitorInterrupted, MonitorRequest, MonitorOffer, MonitorPreview,
                               MonitorPreviewResult, MonitorPreviewState, Result, LibraryRequest, LibrarySources,
                               LibraryPage, AssetRequest, B2BAsset, WaveformRequest, B2BWaveformChunk, Goodbye>;
    static_assert(std::variant_size_v<Value> == kindCount);

    Value value;

    template <class T>
        requires std::is_constructible_v<Value, T&&>
    B2BMessage(T&& v) : value(std::forward<T>(v)) {}

    Kind kind() const { return Kind(value.index()); }
    static QString caseName(Kind kind);
    template <class T>
    const T* as() const { return std::get_if<T>(&value); }

    // The JSON object; numbers are kept as they are, so it may hold values that are not
    // finite. `encode` refuses those: such a message cannot be written. Unsigned numbers
    // are exact only in the document bytes of `encode` and `decode` (see B2BExactNumbers).
    QJsonObject toJson(const B2BExactNumbers& at = {}) const;
    std::optional<QByteArray> encode() const;

    // Any failure of the reading ends it; no partial message. The error's text is for
    // the log only.
    static std::expected<B2BMessage, CodingError> fromJson(const QJsonValue& json, const B2BExactNumbers& at = {});
    static std::expected<B2BMessage, CodingError> decode(const QByteArray& document);

    // Who sends what on which link. A link that is neither the control nor the bulk link
    // is one whose first hello the host has not placed yet.
    enum class Role { host, guest };
    enum class Link { control, bulk, unassigned };
    // The receiver takes a message only in its direction and on its link; anything else
    // closes that link without a reason. A hello is for the host on any link: the host's
    // admission rules answer it.
    bool isAccepted(Role receiver, Link link) const;

    // The key under which a newer waiting message replaces an older one in the link's send
    // queue; nothing for messages that are never replaced. A `librarySources` that answers
    // the bulk hello goes without its key.
    std::optional<QString> sendKey() const;

    // Reads one frame's payload as the receiving end of `link`.
    enum class ReadFailure {
        undecodable,  // the link closes with the reason "protocol"
        misrouted,    // the link closes without a reason
    };
    static std::expected<B2BMessage, ReadFailure> read(const QByteArray& payload, Role receiver, Link link);

    // The fixed interface texts of refusals and results; the reason of a refusal is never
    // sent, only one of these. Looked up in the current interface language.
    enum class Notice {
        versionMismatch,   // denied: other version, session or name, or a link already in use
        sessionTaken,      // denied: another guest plays or waits
        declined,          // denied: the host's user declined
        commandRefused,    // result: the command gate refused
        commandFailed,     // result: the host could not perform it
        trackUnavailable,  // monitorPreviewResult
        previewFailed,     // monitorPreviewResult
        hostEnded,         // shown on goodbye
    };
    static QString noticeText(Notice notice);
};

}  // namespace marovelle
