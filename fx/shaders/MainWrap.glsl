
#if FX_GENERIC_INERTIA
uniform sampler2D inertiaReach;     // per block, the largest spring displacement within reach of its taps
uniform float fxInertiaReachReady;  // 1 when inertiaReach is this frame's

// The body's inertial lag around uv0, low-passed over 9 taps on a golden-angle spiral
// (used when the engine did not prepare inertiaField this frame).
vec2 fxInertiaTaps( vec2 uv0 )
{
	// Where no spring within reach is displaced by more than 0.0012, the low-pass stays
	// inside the dead zone below 0.0015 and moves nothing, so the taps are left out. (A
	// block of pixels runs both sides of a branch under a mask and leaves a loop only where
	// it tests the exit: tested at the end of a turn, a block that needs no taps runs one
	// masked turn, and one that needs them no more than nine.)
	ivec2 size = textureSize( inertiaReach, 0 );
	float reach = texelFetch( inertiaReach, min( ivec2( clamp( uv0, 0.0, 1.0 ) * vec2( size ) ), size - 1 ), 0 ).r;
	int taps = fxInertiaReachReady < 0.5 || reach > 0.0012 ? 9 : 0;
	vec2 sum = vec2( 0.0 );
	int k = 0;
	do
	{
		if( k >= taps ) break;
		float angle = 2.39996 * float( k );
		float radius = k == 0 ? 0.0 : 0.04 * sqrt( float( k ) / 8.0 );
		vec2 offset = vec2( cos( angle ) * radius * resolution.y / resolution.x, sin( angle ) * radius );
		sum += inertiaD( uv0 + offset ) * ( k == 0 ? 2.0 : 1.0 );
		k++;
	}
	while( k < taps );
	return sum / 10.0;
}
#endif

void main()
{
	vec2 uv0 = i_uv / maxUV;
	fxUV = i_uv;
	fxUV0 = i_uv;  // stays undisplaced, for screen-fixed overlays

#if FX_GENERIC_INERTIA && !defined( FX_INERTIA_OFF )
	// The whole effect rides the body with its lag; a body at rest gives no jitter.
	if( Inertia > 0.0 )
	{
		vec2 Dm = fxInertiaPre > 0.5 ? texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg
		                             : fxInertiaTaps( uv0 );
		float dl = length( Dm );
		if( dl > 0.02 ) Dm *= 0.02 / dl;
		Dm *= smoothstep( 0.0015, 0.005, dl );
		fxUV = i_uv - Dm * Inertia * maxUV;
	}
#endif

	fxMainTesk();

#if FX_MAKE_3D
	if( Studio_3D > 0.001 )
		fragColor = make3DPM( fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7 );
#endif

#if FX_MOTION_REVEAL && !defined( FX_REVEAL_OFF )
	// Parts of the picture that do not move show the untouched input.
	if( Motion_Mode > 0.5 && Motion > 0.001 )
	{
		float mv = smoothstep( 0.02, 0.5, texture( revealField, i_uv ).r );
		fragColor = mix( srcPM( uv0 ), fragColor, mix( 1.0, mv, Motion ) );
	}
#endif
}
