#pragma once
// Critical values of Cochran's test at the 5 % level, used by the spirit card to reject
// outlying pairs of results.

namespace cochran {

// The stored table covers 2 … 40 subgroups (p) and 2 … 6 results per subgroup (n).
inline constexpr int TableMinSubGroups = 2;
inline constexpr int TableMaxSubGroups = 40;
inline constexpr int TableMinMeasures = 2;
inline constexpr int TableMaxMeasures = 6;

// The critical value for p subgroups of n results each:
//  - inside the table, the stored value (three decimals; p = 2, n = 2 holds 1.0);
//  - p < 2 or n < 2: 1.0, so that nothing can be rejected (one subgroup, or subgroups of one
//    value, have no spread to compare);
//  - beyond the table (more than 40 subgroups): FormulaValue, the expression the table is
//    made from; it continues the table smoothly (p = 41, n = 2 gives 0.233 after 0.237).
double CriticalValue(int p, int n);

// The table cell, or -1 outside the table.
double TableValue(int p, int n);

// C = 1 / (1 + (p − 1) / F) with F the upper 0.05 / p quantile of the F distribution with
// n − 1 and (p − 1)(n − 1) degrees of freedom, not rounded. Needs p ≥ 2 and n ≥ 2.
double FormulaValue(int p, int n);

} // namespace cochran
