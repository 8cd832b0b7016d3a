#include "library/model/JsonSplit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <tuple>
#include <cstring>
#include <thread>
#include <vector>

#include "library/model/Coding.h"

namespace marovelle::coding {

namespace {

// Far below the parser's own nesting limit, so that a piece (parsed one level higher up
// than in the whole) is never accepted where the whole would be refused.
constexpr int maxDepth = 512;

struct LongArray {
    qsizetype keyBegin = 0;  // the member's key, quotes included
    qsizetype keyEnd = 0;
    qsizetype open = 0;      // offset of '['
    qsizetype close = 0;     // offset of ']'
    std::vector<qsizetype> commas;  // between the elements
};

struct Outline {
    std::vector<LongArray> arrays;
    qsizetype members = 0;
};

constexpr auto structural = [] {
    std::array<bool, 256> t{};
    for (const char c : {'"', '{', '}', '[', ']', ',', ':'})
        t[uchar(c)] = true;
    return t;
}();

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One pass over the bytes that finds the arrays among the top-level members and the
// commas between their elements. It only has to be right for valid JSON: every piece is
// parsed for real afterwards, and a cut in the wrong place leaves a piece that does not
// parse (an open string or an unbalanced bracket), which sends the caller to a whole parse.
std::optional<Outline> outline(const char* data, qsizetype size, qsizetype minElements) {
    qsizetype i = 0;
    while (i < size && isSpace(data[i]))
        ++i;
    if (i == size || data[i] != '{')
        return std::nullopt;
    Outline out;
    LongArray current;
    bool inArray = false;
    qsizetype lastStringBegin = -1, lastStringEnd = -1;
    int depth = 0;
    for (; i < size; ++i) {
        // Numbers, literals and blanks are most of what lies between the strings.
        while (i < size && !structural[uchar(data[i])])
            ++i;
        if (i == size)
            break;
        switch (data[i]) {
        case '"': {
            const qsizetype begin = i;
            qsizetype from = i + 1;
            for (;;) {
                const void* q = std::memchr(data + from, '"', size_t(size - from));
                if (!q)
                    return std::nullopt;
                const qsizetype at = static_cast<const char*>(q) - data;
                qsizetype b = at;
                while (b > from && data[b - 1] == '\\')
                    --b;
                from = at + 1;
                if ((at - b) % 2 == 0)
                    break;
            }
            i = from - 1;
            if (depth == 1) {
                lastStringBegin = begin;
                lastStringEnd = from;
            }
            break;
        }
        case '{':
        case '[':
            if (++depth > maxDepth)
                return std::nullopt;
            if (depth == 2 && data[i] == '[' && lastStringBegin >= 0) {
                current = LongArray{.keyBegin = lastStringBegin, .keyEnd = lastStringEnd, .open = i, .close = 0, .commas = {}};
                inArray = true;
            }
            break;
        case '}':
        case ']':
            if (depth == 2 && inArray) {
                if (data[i] != ']')
                    return std::nullopt;
                inArray = false;
                current.close = i;
                if (qsizetype(current.commas.size()) + 1 >= minElements)
                    out.arrays.push_back(std::move(current));
            }
            if (--depth <= 0)
                return depth == 0 ? std::optional<Outline>(std::move(out)) : std::nullopt;
            break;
        case ',':
            if (depth == 2 && inArray)
                current.commas.push_back(i);
            break;
        case ':':
            if (depth == 1)
                ++out.members;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

std::optional<QJsonDocument> parseWhole(const QByteArray& text) {
    QJsonParseError err;
    QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

// The compact text of one value, as it stands inside the whole document.
QByteArray compactText(const QJsonValue& v) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

qsizetype threadCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

qsizetype piecesFor(qsizetype elements, const SplitLimits& limits) {
    return std::max(limits.minPieceElements, (elements + threadCount() * 4 - 1) / (threadCount() * 4));
}

}  // namespace

std::optional<QJsonObject> splitParseEach(const QByteArray& bytes, const SplitPiece& piece, const SplitLimits& limits,
                                          qsizetype pieceElements) {
    if (bytes.size() < limits.minDocumentBytes)
        return std::nullopt;
    const char* data = bytes.constData();
    std::optional<Outline> o = outline(data, bytes.size(), limits.minElements);
    if (!o || o->arrays.empty())
        return std::nullopt;

    std::vector<QString> keys;
    for (const LongArray& a : o->arrays) {
        const auto key = parseWhole('[' + bytes.mid(a.keyBegin, a.keyEnd - a.keyBegin) + ']');
        if (!key || !key->array().at(0).isString())
            return std::nullopt;
        keys.push_back(key->array().at(0).toString());
    }

    // The document with each long array left empty.
    QByteArray rest;
    qsizetype from = 0;
    for (const LongArray& a : o->arrays) {
        rest.append(data + from, a.open - from).append("[]");
        from = a.close + 1;
    }
    rest.append(data + from, bytes.size() - from);

    struct Piece {
        size_t array;
        qsizetype first;
        qsizetype begin, end;  // elements and the commas between them
    };
    std::vector<Piece> pieces;
    for (size_t k = 0; k < o->arrays.size(); ++k) {
        const LongArray& a = o->arrays[k];
        const qsizetype elements = qsizetype(a.commas.size()) + 1;
        const qsizetype perPiece = pieceElements > 0 ? pieceElements : piecesFor(elements, limits);
        for (qsizetype first = 0; first < elements; first += perPiece) {
            const qsizetype last = std::min(elements, first + perPiece);
            pieces.push_back({k, first, first == 0 ? a.open + 1 : a.commas[size_t(first - 1)] + 1,
                              last == elements ? a.close : a.commas[size_t(last - 1)]});
        }
    }

    std::optional<QJsonDocument> top;
    std::atomic<bool> broken{false};
    runChunks(qsizetype(pieces.size()) + 1, [&](qsizetype c) {
        if (broken.load(std::memory_order_relaxed))
            return;
        if (c == 0) {
            top = parseWhole(rest);
            return;
        }
        const Piece& p = pieces[size_t(c - 1)];
        QByteArray text;
        text.reserve(p.end - p.begin + 2);
        text.append('[').append(data + p.begin, p.end - p.begin).append(']');
        const std::optional<QJsonDocument> parsed = parseWhole(text);
        if (!parsed || !parsed->isArray()) {
            broken = true;
            return;
        }
        piece(keys[p.array], p.first, parsed->array());
    });
    if (broken || !top || !top->isObject())
        return std::nullopt;
    QJsonObject object = top->object();
    // A key given twice keeps only one member; which one is the whole parse's business.
    if (object.size() != o->members)
        return std::nullopt;
    return object;
}

std::optional<QJsonValue> splitParse(const QByteArray& bytes, const SplitLimits& limits) {
    struct Part {
        QString key;
        qsizetype first;
        QJsonArray elements;
    };
    std::mutex lock;
    std::vector<Part> parts;
    std::optional<QJsonObject> object = splitParseEach(bytes, [&](const QString& key, qsizetype first,
                                                                  const QJsonArray& elements) {
        const std::lock_guard guard(lock);
        parts.push_back({key, first, elements});
    }, limits);
    if (!object)
        return std::nullopt;
    std::ranges::sort(parts, [](const Part& a, const Part& b) { return std::tie(a.key, a.first) < std::tie(b.key, b.first); });
    QHash<QString, QJsonArray> joined;
    for (const Part& p : parts) {
        QJsonArray& array = joined[p.key];
        for (const QJsonValue& v : p.elements)
            array.append(v);
    }
    for (auto it = joined.cbegin(); it != joined.cend(); ++it)
        object->insert(it.key(), *it);
    return QJsonValue(*object);
}

std::optional<QByteArray> splitWrite(const QJsonObject& object, const SplitLimits& limits) {
    QHash<QString, ArraySource> arrays;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isArray() || it->toArray().size() < limits.minElements)
            continue;
        const QJsonArray a = it->toArray();
        arrays.insert(it.key(), {a.size(), [a](qsizetype first, qsizetype last) {
                                     QJsonArray part;
                                     for (qsizetype i = first; i < last; ++i)
                                         part.append(a.at(i));
                                     return part;
                                 }});
    }
    if (arrays.isEmpty())
        return std::nullopt;
    return writeWithArrays(object, arrays, limits);
}

QByteArray writeWithArrays(QJsonObject object, const QHash<QString, ArraySource>& arrays, const SplitLimits& limits) {
    for (auto it = arrays.cbegin(); it != arrays.cend(); ++it)
        object.insert(it.key(), QJsonArray());
    const qsizetype batch = threadCount() * 2;

    // Members in the order the whole would write them.
    QByteArray out;
    out.append('{');
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it != object.begin())
            out.append(',');
        out.append(compactText(it.key())).append(':');
        const auto source = arrays.constFind(it.key());
        if (source == arrays.cend()) {
            out.append(compactText(*it));
            continue;
        }
        out.append('[');
        const qsizetype perPiece = piecesFor(source->count, limits);
        std::vector<QByteArray> texts(static_cast<size_t>(batch));
        for (qsizetype start = 0; start < source->count; start += batch * perPiece) {
            const qsizetype pieces = std::min(batch, (source->count - start + perPiece - 1) / perPiece);
            runChunks(pieces, [&](qsizetype c) {
                const qsizetype first = start + c * perPiece;
                const QByteArray text =
                    QJsonDocument(source->elements(first, std::min(source->count, first + perPiece))).toJson(QJsonDocument::Compact);
                texts[size_t(c)] = text.mid(1, text.size() - 2);
            });
            for (qsizetype c = 0; c < pieces; ++c) {
                if (start + c * perPiece > 0)
                    out.append(',');
                out.append(std::exchange(texts[size_t(c)], {}));
            }
        }
        out.append(']');
    }
    out.append('}');
    return out;
}

}  // namespace marovelle::coding
