/*
 * Converts the sign-in reply between JSON text and a plain record of optional texts. parse finds
 * the members by key, in whatever order they come, while toJSONText writes all six in a fixed
 * order, with null for a field without a value.
 */
#include "app/backend/LoginJSON_2.h"

#include "app/backend/JSONRecordIO.h"

using IO = JSONRecordIO;

LoginJSON_2 LoginJSON_2::parse(const std::string& json) {
    const nlohmann::json o = IO::parseObject(json);
    LoginJSON_2 r;
    r.email = IO::text(o, "email");
    r.password = IO::text(o, "password");
    r.dealer_name = IO::text(o, "dealer_name");
    r.dealer_phone_number = IO::text(o, "dealer_phone_number");
    r.access_token = IO::text(o, "access_token");
    r.errors = IO::text(o, "errors");
    return r;
}

std::string LoginJSON_2::toJSONText() const {
    // ordered_json keeps this order; plain json would sort the members by key.
    const nlohmann::ordered_json o = {{"email", IO::value(email)},
                                      {"password", IO::value(password)},
                                      {"dealer_name", IO::value(dealer_name)},
                                      {"dealer_phone_number", IO::value(dealer_phone_number)},
                                      {"access_token", IO::value(access_token)},
                                      {"errors", IO::value(errors)}};
    return o.dump();
}
