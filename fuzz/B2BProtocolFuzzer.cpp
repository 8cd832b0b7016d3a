// Feeds arbitrary bytes through what a peer controls: the frame reader (in receives of
// input-chosen sizes, with the control link's limit) and the message decoder, and checks
// that whatever decodes writes and reads back to the same document.
#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

#include "b2b/protocol/B2BFrames.h"
#include "b2b/protocol/B2BInvitation.h"
#include "b2b/protocol/B2BMessage.h"

using namespace marovelle;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void exerciseMessage(const QByteArray& payload) {
    const auto message = B2BMessage::decode(payload);
    if (!message)
        return;
    for (const auto role : {B2BMessage::Role::host, B2BMessage::Role::guest})
        for (const auto link : {B2BMessage::Link::control, B2BMessage::Link::bulk, B2BMessage::Link::unassigned})
            (void)message->isAccepted(role, link);
    (void)message->sendKey();
    // JSON from the wire holds only finite numbers, so every decoded message can be written.
    const auto written = message->encode();
    check(written.has_value());
    const auto again = B2BMessage::decode(*written);
    check(again.has_value());
    check(again->kind() == message->kind());
    check(again->encode() == written);
    check(B2BFrames::frame(*written).has_value() == (written->size() <= B2BFrames::maxPayload));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // First byte: the mode; the rest is the input.
    const uint8_t mode = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    switch (mode % 3) {
    case 0:
        exerciseMessage(input);
        break;
    case 1: {
        // Receives of 1…64 bytes (from the mode byte) through a small-limit framer.
        B2BFrames frames(mode & 0x80 ? 262144 : 64);
        const qsizetype step = 1 + ((mode >> 2) & 63);
        for (qsizetype at = 0; at < input.size(); at += step) {
            const auto payloads = frames.append(input.mid(at, step));
            if (!payloads) {
                check(frames.buffer.size() <= frames.limit + 4 + B2BFrames::receiveSlack);
                check(!frames.append({}).has_value());  // a bad header stays
                break;
            }
            for (const QByteArray& p : *payloads) {
                check(!p.isEmpty() && p.size() <= frames.limit);
                exerciseMessage(p);
            }
        }
        break;
    }
    case 2: {
        const auto invitation = B2BInvitation::parse(QString::fromUtf8(input));
        if (invitation)
            check(B2BInvitation::parse(invitation->linkText()) == invitation);
        break;
    }
    }
    return 0;
}
