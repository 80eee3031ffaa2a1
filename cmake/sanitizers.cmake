# TASVEK_SANITIZE: every target is built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the first report ends the program, so that a test that reaches undefined behaviour fails.
if(TASVEK_SANITIZE)
  set(TASVEK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                             -fno-omit-frame-pointer)
  add_compile_options(${TASVEK_SANITIZER_FLAGS} -g)
  add_link_options(${TASVEK_SANITIZER_FLAGS})
endif()
