/* molvane/ipamir.h: the exact MaxSAT solver molvane as a library, with the IPAMIR function set of the
 * MaxSAT Evaluation's incremental track.
 *
 * A solver holds hard clauses, soft literals and, for the next solve only, assumptions:
 *
 *   void* s = ipamir_init();
 *   ipamir_add_hard(s, 1); ipamir_add_hard(s, 2); ipamir_add_hard(s, 0);   hard clause (x1 or x2)
 *   ipamir_add_soft_lit(s, 1, 3);                                          x1 true costs 3
 *   ipamir_add_soft_lit(s, 2, 5);                                          x2 true costs 5
 *   if (ipamir_solve(s) == 30)                                             optimum: 3, with x1 true
 *     printf("%llu %d\n", (unsigned long long)ipamir_val_obj(s), ipamir_val_lit(s, 1));
 *   ipamir_release(s);
 *
 * Literals are non-zero 32-bit integers: v or -v for variable v, any v from 1 to 2^31-1 (the solver
 * numbers the variables it is given densely, so large indices cost nothing). 0 and INT32_MIN are never
 * literals.
 *
 * Misuse (a non-literal where a literal is due) never crashes: the call is ignored, and since the problem
 * is then not the one the caller meant, every later ipamir_solve returns 40. A null solver is ignored by
 * every function (ipamir_solve returns 40, the value functions their "no value").
 *
 * Branch and bound, when the solver picks it, runs on one thread per core, at most four; the environment
 * variable MOLVANE_THREADS=N (1 to 256) sets the number. ipamir_init reads the environment once for the
 * solver it makes: MOLVANE_THREADS, and MOLVANE_CORE_GUIDED_OFF (techniques of core-guided search to switch
 * off, see molvane(1)); a value that is not valid is ignored without a word. Every thread a solve starts
 * has ended when ipamir_solve returns: between solves a solver runs nothing and holds only its problem and
 * what it keeps for the next solves, and ipamir_release frees all of it.
 *
 * One solver must not be used from two threads at once; separate solvers are independent. Objective
 * values are summed exactly (128 bits) inside; see ipamir_val_obj for values beyond 64 bits.
 *
 * Link: pkg-config --cflags --libs molvane, or in CMake find_package(molvane) and target molvane::molvane.
 * The library is written in C++ (it links the C++ standard library and CaDiCaL).
 */
#ifndef MOLVANE_IPAMIR_H
#define MOLVANE_IPAMIR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The solver's name and version, e.g. "molvane 1.0.0". Static text. */
const char* ipamir_signature(void);

/* A new solver with no clauses; NULL when memory ran out. */
void* ipamir_init(void);

/* Frees the solver and everything it holds (no thread of it is left running). */
void ipamir_release(void* solver);

/* Adds a literal to the hard clause being built, or ends it with 0. A 0 with no literal before it adds
 * the empty clause: no model exists from then on. */
void ipamir_add_hard(void* solver, int32_t lit_or_zero);

/* Declares `lit` soft: every model where it is true costs `weight` (0 to 2^64-1). Declaring a literal
 * again sets its new weight (0 makes it cost nothing). A literal and its negation may both be soft. */
void ipamir_add_soft_lit(void* solver, int32_t lit, uint64_t weight);

/* Makes `lit` hold in the next ipamir_solve only; every solve call clears the assumptions. */
void ipamir_assume(void* solver, int32_t lit);

/* Searches for a model of the hard clauses and the assumptions of least cost. Returns
 *   0  interrupted (by the terminate callback) before any model was found;
 *  10  interrupted with a model (ipamir_val_obj and ipamir_val_lit give it), not proven optimal;
 *  20  the hard clauses and assumptions have no model;
 *  30  an optimal model (ipamir_val_obj and ipamir_val_lit give it);
 *  40  a call sequence this solver does not support: a hard clause not ended with 0, or an earlier
 *      misuse (see above). Nothing is searched. */
int ipamir_solve(void* solver);

/* After ipamir_solve returned 10 or 30: the model's cost, the sum of the weights of its true soft
 * literals. When that sum does not fit (it can reach about 2^95), or when the last solve gave no model,
 * or before any solve: UINT64_MAX (see molvane_val_obj_decimal for the exact value). */
uint64_t ipamir_val_obj(void* solver);

/* After ipamir_solve returned 10 or 30: `lit` when it is true in the model, `-lit` when it is false, 0
 * when its variable occurs in no clause, soft literal or assumption (its value does not matter).
 * Otherwise, and for 0 or INT32_MIN: 0. */
int32_t ipamir_val_lit(void* solver, int32_t lit);

/* From the next ipamir_solve on, `terminate(state)` is called every few milliseconds while the solver
 * searches: always from the thread that called ipamir_solve (once at the start of every solve, then while
 * the search runs on threads of the solver's own), never after ipamir_solve returned. A non-zero result
 * stops the search (return code 0 or 10) and the callback is not called again in that solve. NULL for
 * `terminate` removes the callback. */
void ipamir_set_terminate(void* solver, void* state, int (*terminate)(void* state));

/* molvane's own additions. The texts they return stay valid until the next call on the solver. */

/* After ipamir_solve returned 10 or 30, the model's exact cost as decimal text; otherwise the empty
 * string. */
const char* molvane_val_obj_decimal(void* solver);

/* After ipamir_solve returned 20: 1 when `lit`, given to ipamir_assume for that solve, is one of the
 * assumptions the refutation needed (the hard clauses and those assumptions have no model together), 0
 * otherwise. When the hard clauses alone have no model, 0 for every literal. After any other result, 0. */
int molvane_failed(void* solver, int32_t lit);

/* The lower bound the last solve proved: no model of the hard clauses and its assumptions costs less. The
 * cost itself after 30; what the search had proven when it stopped after 0 or 10; UINT64_MAX after 20 (no
 * model exists); 0 before any solve and after 40. Saturates at UINT64_MAX. */
uint64_t molvane_lower_bound(void* solver);

/* The same bound exactly, as decimal text; the empty string after 20. */
const char* molvane_lower_bound_decimal(void* solver);

/* After ipamir_solve returned 10 or 30: adds the hard clause that excludes that model's assignment to
 * every variable given up to that solve (and allows every other), so that the next ipamir_solve finds the
 * next best model: solving and blocking in turn lists models in order of cost, each once. Returns 1 when
 * the clause was added; 0 (nothing added) without a model or while a hard clause is being built. */
int molvane_block_model(void* solver);

#ifdef __cplusplus
}
#endif

#endif /* MOLVANE_IPAMIR_H */
