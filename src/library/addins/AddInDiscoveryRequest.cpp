#include "library/addins/AddInDiscoveryRequest.h"

#include "library/model/Coding.h"

namespace marovelle {

QJsonValue AddInDiscoveryRequest::toJson() const {
    return coding::Writer()
        .put(QLatin1StringView("apiVersion"), apiVersion)
        .put(QLatin1StringView("requestID"), requestID)
        .put(QLatin1StringView("action"), action)
        .put(QLatin1StringView("query"), query)
        .put(QLatin1StringView("sourceURLs"), sourceURLs)
        .put(QLatin1StringView("outputDirectory"), outputDirectory)
        .put(QLatin1StringView("responseFile"), responseFile);
}

}  // namespace marovelle
