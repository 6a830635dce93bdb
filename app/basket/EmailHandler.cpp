/*
 * Turns two sets of address details and the basket into one form post and tracks how that post
 * ends. Send stores the details, fetches the layout and calls composeMail, which gathers the
 * values, measures them and starts the transfer. After that outcome() derives the state from
 * tooLarge_ and post_, and update() logs the final state once. Neither tooLarge_ nor reported_ is
 * set back to false here, so a handler serves a single mail.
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
    // The fetch stands before the try, so its exception passes to the caller, while one from
    // composeMail is logged and becomes false.
    emailLayout = fetchLayout();
    if (!emailLayout || emailLayout->empty()) return false;
    try {
        composeMail();
        // composeMail signals an oversized mail through this flag, not by throwing, so it is
        // checked separately; outcome() then answers TooLarge.
        if (tooLarge_) return false;
        Log::line("[EmailHandler] The mail's values went to the back end; waiting for its answer.");
        return true;
    } catch (const std::exception& e) {
        Log::line(std::string("[EmailHandler] Something went wrong: ") + e.what());
        return false;
    }
}

// The flag is tested first because post_ is still invalid in that case and would read as NotSent.
// The response is read only once done() holds. An answered 413 gives TooLarge, an answered 500
// gives Failed.
EmailHandler::Outcome EmailHandler::outcome() const {
    if (tooLarge_) return Outcome::TooLarge;
    if (!post_.valid()) return Outcome::NotSent;
    if (!post_.done()) return Outcome::Pending;
    if (post_.response().ok()) return Outcome::Sent;
    if (!post_.response().transportError && post_.response().status == 413) return Outcome::TooLarge;
    return Outcome::Failed;
}

void EmailHandler::update() {
    if (reported_) return;
    switch (outcome()) {
        case Outcome::Sent:
            Log::line("[EmailHandler] Sent an email!");
            break;
        case Outcome::TooLarge:
            Log::line("[EmailHandler] The back end refused the mail as too large for one request; nothing was sent.");
            break;
        case Outcome::Failed:
            Log::line("[EmailHandler] The back end did not accept the mail; nothing was sent.");
            break;
        // Returning here leaves reported_ false, so the next frame looks again.
        case Outcome::NotSent:
        case Outcome::Pending:
            return;
    }
    reported_ = true;
}

std::string EmailHandler::fetchLayout() {
    std::string reply = APIController::PostAndResponseAsync(APICallTypes::RequestMailLayout, APIController::Values{}, "POST");
    // The layout's text is the back end's and may be large: its size is what the log needs.
    Log::line("[EMAIL LAYOUT]: " + std::to_string(reply.size()) + " bytes");
    return reply;
}

// Index 4 is the e-mail address; it also fills the name keys, since Details carries no name.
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
    // The same values are measured and posted, so the size checked is the size sent. A body of
    // exactly the limit still passes.
    const APIController::Values values = mailValues();
    // Checked here against the back end's own limit: a body it refuses is not worth sending.
    if (const std::size_t bytes = APIController::formBodySize(values); bytes > APIController::kMaxPriceRequestBodyBytes) {
        tooLarge_ = true;
        // The log line below already covers this ending; update() must not add a second one.
        reported_ = true;
        Log::line("[EmailHandler] The mail takes " + std::to_string(bytes) + " bytes, more than the " +
                  std::to_string(APIController::kMaxPriceRequestBodyBytes) + " the back end takes in one request; nothing was sent.");
        return;
    }
    post_ = APIController::PostValues(APICallTypes::requestPriceHandler, values);
    if (!post_.valid()) throw std::runtime_error("The mail's values could not be handed to the back end (no connection).");
}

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
