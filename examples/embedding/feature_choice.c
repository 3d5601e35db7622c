/* Embedding molvane through its IPAMIR interface: which optional features of a product to build, when some
 * pairs of them cannot go together and leaving a feature out loses its value. The same solver answers the
 * first question, then three related ones, keeping what it learnt in between.
 *
 * Build against an installed tree, with the shared library (run it with LD_LIBRARY_PATH=PREFIX/lib when
 * PREFIX/lib is not on the loader's path) or the static archive:
 *   cc feature_choice.c $(pkg-config --cflags --libs molvane) -o feature_choice
 *   cc feature_choice.c $(pkg-config --cflags --libs molvane-static) -o feature_choice
 * or with CMake (CMakeLists.txt here): find_package(molvane) and molvane::molvane (or
 * molvane::molvane_static, -DMOLVANE_STATIC=ON).
 * It prints each answer and exits 0 when every one is the expected optimum. */
#include <inttypes.h>
#include <stdio.h>

#include <molvane/ipamir.h>

enum { kFeatures = 4 };
static const uint64_t kValue[kFeatures + 1] = {0, 5, 4, 3, 1}; /* feature f is variable f */

static void add_clause2(void* solver, int32_t a, int32_t b) {
  ipamir_add_hard(solver, a);
  ipamir_add_hard(solver, b);
  ipamir_add_hard(solver, 0);
}

/* Called every few milliseconds while the solver searches; non-zero would stop it. */
static int never_stop(void* state) {
  (void)state;
  return 0;
}

/* Solves, prints the answer and checks its cost. */
static int solve_and_report(void* solver, const char* question, uint64_t expected) {
  const int code = ipamir_solve(solver);
  if (code != 30) {
    printf("%s: no optimum (code %d)\n", question, code);
    return 1;
  }
  printf("%s: value lost %" PRIu64 ", features built:", question, ipamir_val_obj(solver));
  for (int32_t f = 1; f <= kFeatures; ++f)
    if (ipamir_val_lit(solver, f) > 0) printf(" %d", (int)f);
  printf("\n");
  return ipamir_val_obj(solver) == expected ? 0 : 1;
}

int main(void) {
  void* solver = ipamir_init();
  if (solver == NULL) return 1;
  printf("%s\n", ipamir_signature());
  ipamir_set_terminate(solver, NULL, never_stop);

  /* Leaving feature f out (-f true) costs its value; conflicting pairs cannot both be built. */
  for (int32_t f = 1; f <= kFeatures; ++f) ipamir_add_soft_lit(solver, -f, kValue[f]);
  add_clause2(solver, -1, -2);
  add_clause2(solver, -2, -3);
  add_clause2(solver, -3, -4);
  int failures = solve_and_report(solver, "best choice", 5); /* build 1 and 3 */

  ipamir_assume(solver, 2); /* a customer insists on feature 2, for this question only */
  failures += solve_and_report(solver, "with feature 2", 8);

  /* Features 1 and 2 conflict: no choice has both (20, no feasible solution). */
  ipamir_assume(solver, 1);
  ipamir_assume(solver, 2);
  const int infeasible = ipamir_solve(solver);
  printf("with features 1 and 2: %s\n", infeasible == 20 ? "impossible" : "unexpected answer");
  failures += infeasible == 20 ? 0 : 1;

  add_clause2(solver, -1, -4); /* a new conflict, for good */
  failures += solve_and_report(solver, "after the new conflict", 5);

  ipamir_release(solver);
  return failures == 0 ? 0 : 1;
}
