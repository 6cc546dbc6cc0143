#include "app/SignUpRequest.h"

#include "app/Settings.h"
#include "components/SettingsStore.h"

#include <QUrl>

#include <limits>

namespace SignUp {

namespace {

// Blanks go as "%20" as the server has always received them. Characters that would
// end or split a query value ("&", "#", "%", "+", "=") are escaped too, so what a person
// types into the window can never add fields to the request; "@" and "!" stay readable.
QString queryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "@!*'()"));
}

} // namespace

QString requestAddress(const QString &makerHost, const QString &email, const QString &name)
{
    return QLatin1StringView("http://") + makerHost + QLatin1StringView("/maillist.asp?Email=")
        + queryValue(email) + QLatin1StringView("&Name=") + queryValue(name)
        + QLatin1StringView("&Program=") + queryValue(kProgram);
}

int closedCount(const SettingsStore &store)
{
    return Settings::toWholeNumber(store.read(Settings::Key::Emr, QStringLiteral("0"))).value_or(0);
}

bool offerDue(const SettingsStore &store)
{
    return closedCount(store) < kOffersBeforeSilence;
}

bool countClose(SettingsStore &store)
{
    const int count = closedCount(store);
    return Settings::writeEmr(store, count == std::numeric_limits<int>::max() ? count : count + 1);
}

} // namespace SignUp
