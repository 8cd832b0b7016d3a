#include "audio/output/OutputChannelPlan.h"

#include <algorithm>

namespace marovelle {

namespace {

bool isUsablePair(int deviceChannels, int first, int usableChannels, bool ignoreUsable) {
    const int limit = ignoreUsable ? deviceChannels : std::min(deviceChannels, usableChannels);
    return first >= 1 && first % 2 == 0 && first + 1 < limit;
}

QString trimmedOf(const QString& text, const QString& extra) {
    qsizetype begin = 0, end = text.size();
    auto strip = [&](QChar c) { return c.isSpace() || extra.contains(c); };
    while (begin < end && strip(text[begin]))
        ++begin;
    while (end > begin && strip(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

OutputChannelPlan OutputChannelPlan::masterOnly(int deviceChannels, int requestedFirst, int usableChannels,
                                                bool ignoreUsable) {
    OutputChannelPlan plan;
    if (requestedFirst == 0)
        return plan;
    if (!isUsablePair(deviceChannels, requestedFirst, usableChannels, ignoreUsable)) {
        plan.masterFellBack = true;
        return plan;
    }
    plan.masterFirst = requestedFirst;
    std::vector<std::int32_t> map(static_cast<std::size_t>(deviceChannels), -1);
    map[static_cast<std::size_t>(requestedFirst)] = 0;
    map[static_cast<std::size_t>(requestedFirst + 1)] = 1;
    plan.channelMap = std::move(map);
    return plan;
}

std::optional<int> OutputChannelPlan::usableMasterPair(int deviceChannels, int requestedFirst, int usableChannels,
                                                       bool ignoreUsable) {
    if (requestedFirst == 0)
        return 0;
    if (isUsablePair(deviceChannels, requestedFirst, usableChannels, ignoreUsable))
        return requestedFirst;
    return std::nullopt;
}

std::vector<std::int32_t> OutputChannelPlan::identityChannelMap(int renderChannels, int deviceChannels) {
    std::vector<std::int32_t> map;
    for (int i = 0; i < deviceChannels; ++i)
        map.push_back(i < renderChannels ? i : -1);
    return map;
}

QString channelPairLabel(int firstChannel) {
    return QString::number(firstChannel + 1) + QLatin1Char('/') + QString::number(firstChannel + 2);
}

std::optional<QString> meaningfulChannelName(const std::optional<QString>& name) {
    if (!name)
        return std::nullopt;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty() || std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isNumber(); }))
        return std::nullopt;
    return trimmed;
}

std::optional<QString> combinedChannelName(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a)
        return b;
    if (!b || *a == *b)
        return a;
    qsizetype common = 0;
    while (common < a->size() && common < b->size() && (*a)[common] == (*b)[common])
        ++common;
    const QString shared = trimmedOf(a->left(common), QStringLiteral("-_:(/"));
    if (shared.size() >= 2)
        return shared;
    if (a->size() < 13 && b->size() < 13)
        return *a + QStringLiteral(" / ") + *b;
    return std::nullopt;
}

QString channelPairTitle(int firstChannel, const std::vector<std::optional<QString>>& channelNames) {
    auto nameAt = [&](int i) -> std::optional<QString> {
        if (i < 0 || i >= static_cast<int>(channelNames.size()))
            return std::nullopt;
        return meaningfulChannelName(channelNames[static_cast<std::size_t>(i)]);
    };
    const QString label = channelPairLabel(firstChannel);
    const auto combined = combinedChannelName(nameAt(firstChannel), nameAt(firstChannel + 1));
    return combined ? label + QStringLiteral(" · ") + *combined : label;
}

} // namespace marovelle
