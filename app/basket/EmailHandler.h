#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/backend/APIController.h"
#include "engine/core/Component.h"
#include "engine/net/HttpTransfer.h"

// The price-request mail: asks the back end for its mail layout (a non-empty one means the back
// end can compose the mail), then hands it the fourteen values of the mail and the basket rows.
// The post runs in the background; the form watches outcome() once per frame until it is known.
class EmailHandler : public engine::Component {
public:
    using Details = std::array<std::string, 5>;  // address, postal code, city, country, e-mail
    // TooLarge: the values were more than the back end takes in one request (found before
    // sending, or its 413 answer); the user is to split the basket.
    enum class Outcome { NotSent, Pending, Sent, Failed, TooLarge };

    Details _billingDetails;
    Details _deliveryDetails;
    std::optional<std::string> emailLayout;

    // True once the values are on their way to the back end; false when no layout came back or
    // composing failed (nothing, or nothing complete, was posted). An error while fetching the
    // layout reaches the caller.
    bool Send(const Details& billingDetails, const Details& deliveryDetails);

    // Pending until the back end has answered the post; Sent only for a success status.
    Outcome outcome() const;
    // Says in the log how the post ended, once it has: "sent" only after the back end accepted it.
    void update() override;

    std::string fetchLayout();
    void composeMail();
    // The fourteen key/value pairs in the order they are posted.
    Global::APIController::Values mailValues() const;
    // One "<tr>" row per basket line, in basket order; machine names and labels HTML-escaped.
    static std::string generateBasketItemString();

private:
    engine::HttpTransfer post_;
    bool tooLarge_ = false;
    bool reported_ = false;
};
