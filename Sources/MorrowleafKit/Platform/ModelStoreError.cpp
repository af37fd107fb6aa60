#include "Platform/ModelStoreError.h"

ModelStoreError::ModelStoreError(Case errorCase, std::string message, int sqliteCode)
    : std::runtime_error(message), m_case(errorCase), m_message(std::move(message)), m_sqliteCode(sqliteCode) {}

ModelStoreError ModelStoreError::withMessage(std::string message) const {
    ModelStoreError error(m_case, std::move(message), m_sqliteCode);
    error.m_sqliteDetail = m_sqliteDetail;
    error.m_move = m_move;
    error.m_lockHolder = m_lockHolder;
    error.m_refusedJournal = m_refusedJournal;
    return error;
}

const char* ModelStoreError::caseName(Case errorCase) {
    switch (errorCase) {
    case Case::cannotOpen:
        return "cannotOpen";
    case Case::notADatabase:
        return "notADatabase";
    case Case::damaged:
        return "damaged";
    case Case::foreignDatabase:
        return "foreignDatabase";
    case Case::newerSchema:
        return "newerSchema";
    case Case::incompatibleSchema:
        return "incompatibleSchema";
    case Case::constraintViolation:
        return "constraintViolation";
    case Case::changedElsewhere:
        return "changedElsewhere";
    case Case::missingRow:
        return "missingRow";
    case Case::storeMoved:
        return "storeMoved";
    case Case::storageFull:
        return "storageFull";
    case Case::foreignJournal:
        return "foreignJournal";
    case Case::lockedElsewhere:
        return "lockedElsewhere";
    case Case::keptInWriteAheadLog:
        return "keptInWriteAheadLog";
    case Case::storeFailure:
        return "storeFailure";
    case Case::invalidOperation:
        return "invalidOperation";
    }
    return "storeFailure";
}
