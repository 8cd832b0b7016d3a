#include "library/addins/AddInFailure.h"

#include "text/TextLookup.h"

namespace marovelle {

AddInFailure AddInFailure::cancellation() {
    return AddInFailure{localizedText(QStringLiteral("Abgebrochen")), true};
}

}  // namespace marovelle
