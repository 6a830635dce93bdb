/*
 * Carries one price request from the form to the back end. Send stores the two address sets,
 * fetches the layout, and composeMail then posts what mailValues gathers from those members, the
 * basket and the account's e-mail. The running post stays in post_, which outcome() reads
 * afterwards, so Send has to come first.
 */
#include "app/basket/EmailHandler.h"

#include <stdexcept>

#include "app/backend/StringHelper.h"
#include "app/basket/BasketManager.h"
#include "app/core/GlobalControl.h"
#include "engine/core/Log.h"

using engine::Log;
using Global::APICallTypes;
using Global::APIController;
using Global::Tools::StringHelper;

bool EmailHandler::Send(const Details& billingDetails, const Details& deliveryDetails) {
    _billingDetails = billingDetails;
    _deliveryDetails = deliveryDetails;
    // The layout's text is only tested for being empty; the posted values do not include it.
    emailLayout = fetchLayout();
    if (!emailLayout || emailLayout->empty()) return false;
    try {
        // composeMail reports a post that did not start by throwing, which ends in the catch below
        // as false.
        composeMail();
        Log::line("[EmailHandler] Sent an email!");
        return true;
    } catch (const std::exception& e) {
        Log::line(std::string("[EmailHandler] Something went wrong: ") + e.what());
        return false;
    }
}

EmailHandler::Outcome EmailHandler::outcome() const {
    // Checked before done(), so a handler that has posted nothing reads as NotSent rather than
    // Pending.
    if (!post_.valid()) return Outcome::NotSent;
    if (!post_.done()) return Outcome::Pending;
    return post_.response().ok() ? Outcome::Sent : Outcome::Failed;
}

std::string EmailHandler::fetchLayout() {
    std::string reply = APIController::PostAndResponseAsync(APICallTypes::RequestMailLayout, APIController::Values{}, "POST");
    Log::line("[EMAIL LAYOUT]: " + reply);
    return reply;
}

// Details has no entry for a name, so the two name keys carry the e-mail address, index 4, as
// well.
APIController::Values EmailHandler::mailValues() const {
    const Details& b = _billingDetails;
    const Details& d = _deliveryDetails;
    // The province keys take the postal code and the postal keys the country: the layout's
    // placeholders were named that way and the back end fills them so.
    return {{"emailToBilling", b[4]}, {"emailToDelivery", d[4]}, {"BILL_NAME", b[4]},    {"BILL_ADRESS", b[0]},
            {"BILL_PROVINCE", b[1]},  {"BILL_CITY", b[2]},       {"BILL_POSTAL", b[3]},  {"SHIP_NAME", d[4]},
            {"SHIP_ADRESS", d[0]},    {"SHIP_PROVINCE", d[1]},   {"SHIP_CITY", d[2]},    {"SHIP_POSTAL", d[3]},
            {"ITEMS", generateBasketItemString()},
            {"MAIL_ORDERER", GlobalControl::getEmail().value_or("")}};
}

void EmailHandler::composeMail() {
    post_ = APIController::PostValues(APICallTypes::requestPriceHandler, mailValues());
    if (!post_.valid()) throw std::runtime_error("The mail's values could not be handed to the back end (no connection).");
}

// Reads the live basket while the mail is composed, so the basket must not be emptied before Send
// has returned.
std::string EmailHandler::generateBasketItemString() {
    std::string rows;
    if (!BasketManager::BM) return rows;
    for (const auto& line : BasketManager::BM->Items) {
        if (!line) continue;
        // Names come from outside (the back end, the model file): escaped, they stay text.
        rows += "<tr><td>" + StringHelper::EscapeHTML(line->machineName()) + "</td><td>" +
                StringHelper::EscapeHTML(line->text()) + "</td><td align='right'> " + std::to_string(line->amount()) +
                "</td></tr>";
    }
    return rows;
}
