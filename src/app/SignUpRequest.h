#pragma once

#include <QLatin1StringView>
#include <QString>

class SettingsStore;

// The product-updates sign-up: the address the maker's web server takes the sign-up
// from, and how often the offer has been closed (EMR), which decides whether start-up
// shows it again.
namespace SignUp {

// The program name the maker's server files the sign-up under.
inline constexpr QLatin1StringView kProgram("Haulwave!");

// Start-up offers the sign-up while EMR is below this. A completed sign-up stores it
// outright (its own close then makes it 3), so one sign-up or two closes without one
// end the offer.
inline constexpr int kOffersBeforeSilence = 2;

// "http://" + host + "/maillist.asp?Email=" + email + "&Name=" + name + "&Program="
// + kProgram. Each value has its blanks written as "%20", and every character that could
// end or split a query value ("&", "=", "#", "%", "+", controls, non-ASCII) escaped, so
// typed text can never add fields; "@" and "!" go as typed.
QString requestAddress(const QString &makerHost, const QString &email, const QString &name);

// How often the offer has been closed: EMR as a whole number, 0 when absent or
// unreadable.
int closedCount(const SettingsStore &store);

// Start-up shows the offer while it has been closed fewer than kOffersBeforeSilence times.
bool offerDue(const SettingsStore &store);

// One more close of the offer, written to EMR at once. False when it could not be stored.
// (A count already at the largest whole number stays there.)
bool countClose(SettingsStore &store);

} // namespace SignUp
