/* automation.h: type descriptions, dispatch objects, argument lists and invocation (OA_) */
#ifndef QUORVEL_AUTOMATION_H
#define QUORVEL_AUTOMATION_H

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVEL_AUTOMATION_H */
