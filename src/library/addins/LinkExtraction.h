#pragma once

#include <QString>

#include <vector>

namespace marovelle {

// Every web link in pasted or typed text, each once, in order of first appearance.
// Punctuation of the surrounding sentence (",", ".", ";", ")") is cut off its end;
// only lower-case "http://" and "https://" count. Any thread.
std::vector<QString> extractLinks(const QString& text);

}  // namespace marovelle
