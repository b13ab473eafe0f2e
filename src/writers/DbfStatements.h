// The statements the dBase output sends to its dBase connection: fixed by the
// dBase driver's dialect, the same whatever the host is.
#pragma once

#include <string_view>

namespace brindle::writers {

inline constexpr std::string_view kCreateDataFinest =
    "CREATE TABLE data (TLI_KEY CHAR(16), MTBQ VARCHAR(7), OUTPUTSYS VARCHAR(4), "
    "STATUS VARCHAR(1), RAST_UN VARCHAR(1), FE_U VARCHAR(1), FE_H VARCHAR(1), USR VARCHAR(4), "
    "LAT VARCHAR(16), [LONG] VARCHAR(16), SPATREF VARCHAR(40), SPATREFSYS VARCHAR(4))";
inline constexpr std::string_view kCreateDataAggregated =
    "CREATE TABLE data (TLI_KEY CHAR(16), MTBQ VARCHAR(7), OUTPUTSYS VARCHAR(4), "
    "STATUS VARCHAR(1), RAST_UN VARCHAR(1), CENTER_X VARCHAR(16), CENTER_Y VARCHAR(16))";
inline constexpr std::string_view kCreateTaxa =
    "CREATE TABLE taxa (TLI_KEY CHAR(16), TAXNAME VARCHAR(200), TAXNAMED VARCHAR(200), "
    "AUTOR VARCHAR(100))";
inline constexpr std::string_view kInsertDataFinest =
    "INSERT INTO data VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr std::string_view kInsertDataAggregated =
    "INSERT INTO data VALUES (?, ?, ?, ?, ?, ?, ?)";
inline constexpr std::string_view kInsertTaxa = "INSERT INTO taxa VALUES (?, ?, ?, ?)";

}  // namespace brindle::writers
