#include "library/addins/AddInRequest.h"

#include "library/model/Coding.h"

namespace marovelle {

QJsonValue AddInRequest::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("apiVersion"), apiVersion)
        .put(QLatin1StringView("requestID"), requestID)
        .put(QLatin1StringView("action"), action)
        .put(QLatin1StringView("sourceURL"), sourceURL)
        .put(QLatin1StringView("outputDirectory"), outputDirectory)
        .put(QLatin1StringView("responseFile"), responseFile)
        .putIfPresent(QLatin1StringView("grant"), grant);
}

}  // namespace marovelle
