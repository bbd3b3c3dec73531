#pragma once

#include "framework/utils/Object.hpp"
#include "platform/net/HttpHandle.hpp"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>

namespace platform {
class HttpClient;
struct HttpResult;
} // namespace platform

namespace keyrush {

// Fetches the operator's gift list and grants this device's entry when it is newer than the
// last gift granted: coins, notes, songs by price and the song player. The outcome goes to
// one of the two callbacks as a message for the player.
class GiftsController : public halcyon::Object {
public:
    using Callback = std::function<void(const std::string&)>;

    static constexpr const char* ERROR_NO_CONNECTION = "Couldn't connect to server!";
    static constexpr const char* ERROR_NO_DATA = "No data available!";

    // Sends through the run's client unless given one; the list's address is the configuration's.
    explicit GiftsController(platform::HttpClient* http = nullptr);
    ~GiftsController() override;
    GiftsController(const GiftsController&) = delete;
    GiftsController& operator=(const GiftsController&) = delete;

    void setCallbacks(Callback onSuccess, Callback onError);
    void load();
    [[nodiscard]] bool isLoading() const { return request_.valid(); }

    // Grants this device's entry of a downloaded list body; what the callbacks are told.
    void onList(const platform::HttpResult& result);

    std::string url;

private:
    void grant(const nlohmann::json& gift, int giftId);

    platform::HttpClient* http_;
    platform::HttpHandle request_;
    Callback onSuccess_;
    Callback onError_;
};

} // namespace keyrush
