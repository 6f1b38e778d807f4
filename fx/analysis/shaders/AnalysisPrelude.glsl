#version 410 core
// Shared head of the analysis passes: each draws one full-screen quad over its target,
// with `uv` 0..1 across it.
in vec2 uv;
layout( location = 0 ) out vec4 fragColor;

// A texel of the host's picture as the fields may use it: not-a-number reads as 0 and
// every channel is kept within 0..1, so no input value reaches the fields' memory as a
// non-finite number.
vec4 fxSaneTexel( vec4 t )
{
	return clamp( mix( t, vec4( 0.0 ), isnan( t ) ), 0.0, 1.0 );
}

// The input at picture coordinates p (0..1 over the visible picture), kept half a texel
// inside the visible rectangle so that linear filtering never blends in the padding or,
// with a repeating texture, the opposite edge; from the base level, whatever mipmaps the
// host's texture has.
vec4 fxInputAt( sampler2D tex, vec2 p, vec2 maxUV )
{
	vec2 half_texel = 0.5 / vec2( textureSize( tex, 0 ) );
	vec2 at = clamp( clamp( p, 0.0, 1.0 ) * maxUV, half_texel, max( maxUV - half_texel, half_texel ) );
	return fxSaneTexel( textureLod( tex, at, 0.0 ) );
}

float fxLuma( vec3 c )
{
	return dot( c, vec3( 0.299, 0.587, 0.114 ) );
}
