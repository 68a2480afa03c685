#pragma once

#include <string>

// What the settings holder needs to know of the database connection: whether it is open and
// where it leads.
class IConnectionState {
public:
    virtual ~IConnectionState() = default;
    virtual bool Connected() const = 0;
    virtual std::string ConnectedHost() const = 0;
    virtual std::string ConnectedFolder() const = 0;
};
