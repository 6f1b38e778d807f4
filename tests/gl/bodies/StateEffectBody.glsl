// A small effect with memory: a fading trail of the keyed input kept by the state pass,
// shown with a spot overlaid at the centre; built with the engine's 3D conversion.
vec4 fxState( vec2 uv )
{
	vec4 previous = stateCell( uv ) * exp( -stateDt * 2.0 );
	return max( previous, srcPM( uv ) * maskAt( uv ) );
}

void main()
{
	vec2 uv = i_uv / maxUV;
	vec4 trail = stateAt( uv );
	vec3 col = trail.a > 1e-4 ? trail.rgb / trail.a : vec3( 0.0 );
	float alpha = trail.a;
	float spot = 1.0 - smoothstep( 0.0, 4.0 * PX(), length( toP( uv ) - toP( vec2( 0.5 ) ) ) );
	hudOver( col, alpha, vec4( vec3( spot ), spot ) );
	fragColor = safePM( vol3DPM( outPM( col, alpha ), uv, Volume_3D ) );
}
