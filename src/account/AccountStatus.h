#pragma once

#include <QString>

#include <optional>

namespace marovelle {

// Where the account stands: signed in (with the e-mail), being checked, or signed out.
struct AccountStatus {
    enum Kind { signedIn, checking, signedOut };

    Kind kind = signedOut;
    QString email;  // `signedIn` only

    bool isSignedIn() const { return kind == signedIn; }
    bool operator==(const AccountStatus&) const = default;
};

}  // namespace marovelle
