vs_3_0
dcl_position v0
dcl_texcoord0 v1
dcl_position o0
dcl_texcoord0 o1
dcl_2d s0
dcl_cube s3
mov r0, v1
mov r0.w, c0.x
texldl r1, r0, s0
texldl r2, r0, s3
add o1, r1, r2
mov o0, v0
