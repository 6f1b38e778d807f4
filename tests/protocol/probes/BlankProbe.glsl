// The sum of the engine textures that do not exist for this probe: the pre table (its
// target fails), the state and past frames (not enabled), the reveal field (motion off)
// and the inertia field (small output).
vec4 fxPre( vec2 uv )
{
	return vec4( 1.0 );
}

void main()
{
	vec2 uv = i_uv / maxUV;
	fragColor = texture( preTex, uv ) + texture( stateTex, uv ) + texture( echoTex0, uv ) +
	            texture( echoTex3, uv ) + texture( revealField, uv );
#ifndef FX_PRE
	fragColor += texture( inertiaField, uv );  // declared for the main pass only
#endif
}
