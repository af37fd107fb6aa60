#pragma once

#include <cstddef>
#include <exception>
#include <functional>

// A clearing asked for without its confirmation on screen.
class HistoryClearingError : public std::exception {
public:
    enum class Case { confirmationNotPresented };

    explicit HistoryClearingError(Case errorCase = Case::confirmationNotPresented) : m_case(errorCase) {}

    static HistoryClearingError confirmationNotPresented() { return HistoryClearingError(); }

    Case errorCase() const { return m_case; }
    const char* what() const noexcept override { return "HistoryClearingError.confirmationNotPresented"; }

    bool operator==(const HistoryClearingError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

template <> struct std::hash<HistoryClearingError> {
    std::size_t operator()(const HistoryClearingError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.errorCase()));
    }
};
